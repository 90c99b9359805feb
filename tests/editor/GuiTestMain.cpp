#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The tests run inside an application object: only then does the framework install its own X
// error handlers, without which an error from a bare Xvfb (no window manager) ends the process.
namespace
{
    class TestApplication : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override       { return "Vantrel editor tests"; }
        const juce::String getApplicationVersion() override    { return "1"; }
        bool moreThanOneInstanceAllowed() override             { return true; }

        void initialise (const juce::String&) override
        {
            // The message thread is this one; the tests deliver messages themselves.
            setApplicationReturnValue (RUN_ALL_TESTS());
            quit();
        }

        void shutdown() override {}
    };

    juce::JUCEApplicationBase* createTestApplication()    { return new TestApplication(); }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

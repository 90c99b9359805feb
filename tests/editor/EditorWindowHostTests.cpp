// The window as a host opens it: the built bundle loaded through the framework's VST3 hosting,
// its editor in a real top-level window on the (Xvfb) display, a fixture loaded inside it through
// a saved state, resized from the host through a proxy parameter, closed and opened again ten
// times and the plug-in taken out again.
#include "fixtures/FixtureParameters.h"
#include "support/FixtureEditorLog.h"
#include "support/FixturePlugins.h"
#include "support/FixtureStates.h"
#include "support/HostWindow.h"
#include "support/MessagePump.h"
#include "support/Vst3BundleFixture.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int firstProxyIndex = 7;

    using testsupport::HostWindow;

    class EditorWindowHost : public testsupport::Vst3BundleTest
    {
    protected:
        void SetUp() override
        {
            Vst3BundleTest::SetUp();
            instance = createInstance (sampleRate, blockSize);
            ASSERT_NE (instance, nullptr);
            instance->prepareToPlay (sampleRate, blockSize);
            desktopComponentsBefore = juce::Desktop::getInstance().getNumComponents();
        }

        void TearDown() override
        {
            closeWindow();

            if (instance != nullptr)
                instance->releaseResources();

            instance.reset();
        }

        void openWindow()
        {
            ASSERT_TRUE (instance->hasEditor());
            editor.reset (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            window = std::make_unique<HostWindow> (*editor);
            testsupport::pumpMessagesFor (50);
        }

        void closeWindow()
        {
            window.reset();
            editor.reset();
            testsupport::pumpMessagesFor (20);
        }

        /** Restores a project as a host does: the framework hands the component state to the plug-in. */
        void restore (const juce::XmlElement& document)
        {
            juce::XmlElement hostState ("VST3PluginState");
            hostState.createNewChildElement ("IComponent")->addTextElement (testsupport::toStateBytes (document).toBase64Encoding());

            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (hostState, block);
            instance->setStateInformation (block.getData(), (int) block.getSize());
        }

        bool waitForSize (int width, int height)
        {
            return testsupport::pumpUntil ([&] { return editor->getWidth() == width && editor->getHeight() == height; }, 10000);
        }

        juce::String sizeText() const { return juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()); }

        testsupport::FixtureEditorLog log;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<HostWindow> window;
        int desktopComponentsBefore = 0;
    };
}

TEST_F (EditorWindowHost, OpensLoadsResizesReopensAndUnloadsInARealWindow)
{
    openWindow();
    EXPECT_TRUE (waitForSize (888, 357)) << sizeText();
    ASSERT_NE (window->getPeer(), nullptr) << "a real top-level window";

    // The fixture arrives through a saved state, and its editor appears inside the window.
    restore (*testsupport::makeVantrelDocument (0, testsupport::fixtureDescription ("ResizingEditor"), {}, {}));
    ASSERT_TRUE (waitForSize (888, 542)) << sizeText();
    EXPECT_EQ (window->getWidth(), 888);
    EXPECT_EQ (window->getHeight(), 542);
    EXPECT_EQ (log.count ("close processor-gone"), 0);

    // The host sets the fixture's size parameter through its proxy; the fixture's editor grows,
    // the plug-in's window follows, and the host is asked for the new size.
    auto& sizeProxy = *instance->getParameters()[firstProxyIndex + fixture::firstFillerIndex];
    sizeProxy.setValueNotifyingHost (0.5f);
    EXPECT_TRUE (waitForSize (888, 742)) << sizeText();
    sizeProxy.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (waitForSize (1200, 942)) << sizeText();
    EXPECT_EQ (window->getBounds().getWidth(), 1200);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE ("reopening " + juce::String (i + 1));
        closeWindow();
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponentsBefore);
        openWindow();
        EXPECT_TRUE (waitForSize (1200, 942)) << sizeText();
    }

    // A state that names no plug-in takes the fixture out; the window shrinks back.
    juce::XmlElement withoutPlugin ("VANTREL");
    withoutPlugin.setAttribute ("version", 1);
    withoutPlugin.setAttribute ("mode", 0);
    restore (withoutPlugin);
    EXPECT_TRUE (waitForSize (888, 357)) << sizeText();

    closeWindow();
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponentsBefore) << "a window was left behind";
    EXPECT_EQ (log.count ("close processor-gone"), 0);
    EXPECT_EQ (log.count ("open"), log.count ("close processor-alive")) << "a fixture editor was left behind";
    EXPECT_GE (log.count ("open"), 11);
}

#include "support/PrivateConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// For programs that open real top-level windows. The framework sets up Xlib for several threads
// and installs its X error handlers only for an application of its own: without them, an X error
// that a window manager would have absorbed (there is none on a bare Xvfb) ends the process. So
// the program presents itself as one, though it never creates an application object.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    testsupport::PrivateConfigFolder config;
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}

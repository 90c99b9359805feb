#include "support/PrivateConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test program runs with the framework initialised and its main thread as the message
// thread, as in a host that created the plug-in on its UI thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    testsupport::PrivateConfigFolder config;
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}

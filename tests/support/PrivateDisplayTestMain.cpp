#include "support/PrivateConfigFolder.h"
#include "support/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// For programs that open real windows and move the real pointer: as WindowTestMain, but on a
// display server of their own (see PrivateDisplay).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    testsupport::PrivateConfigFolder config;
    testsupport::PrivateDisplay display;

    if (! testsupport::PrivateDisplay::why().empty())
        std::cout << "no private display: " << testsupport::PrivateDisplay::why() << "\n";

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}

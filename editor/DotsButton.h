#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings button: a faint pill with three dots. */
class DotsButton : public juce::Button
{
public:
    explicit DotsButton (const juce::String& name) : juce::Button (name) {}

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

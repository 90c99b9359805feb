#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in chooser field: a glass pill with the button's text and a down chevron. */
class GlassField : public juce::Button
{
public:
    explicit GlassField (const juce::String& name) : juce::Button (name) {}

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

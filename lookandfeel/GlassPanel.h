#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints a glass surface: the area filled flat with the tint at the given alpha (clamped to
    0..1), and a hairline rim lit from the top. Leaves the rim's gradient as the current fill. */
void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                     juce::Colour tint, float alpha);

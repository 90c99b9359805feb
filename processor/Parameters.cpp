/*
 * Converts gains between decibels, display text and linear factors.
 */
#include "processor/Parameters.h"

juce::String gainToText (float decibels)
{
    if (decibels <= gainOffThresholdDb)
        return "Off";

    // Rounded before the comparisons, so -0.04 reads "0 dB" without a sign, and 3.04 becomes "+3
    // dB".
    const float rounded = (float) juce::roundToInt (decibels * 10.0f) / 10.0f;

    if (rounded == 0.0f)
        return "0 dB";

    auto text = juce::String ((double) rounded, 1).replace (".0", "");

    if (rounded > 0.0f)
        text = "+" + text;

    return text + " dB";
}

float gainFromText (const juce::String& text)
{
    const auto s = text.trim().toLowerCase();

    if (s.startsWith ("off") || s.startsWith ("-inf"))
        return -60.0f;

    // Units and other letters are dropped: "-6,5 dB" becomes "-6.5".
    return s.retainCharacters ("+-0123456789.,").replace (",", ".").getFloatValue();
}

float dbToGain (float decibels)
{
    if (decibels <= gainOffThresholdDb)
        return 0.0f;

    return juce::Decibels::decibelsToGain (decibels);
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ParamIDs
{
    inline constexpr const char* inMid   = "in_mid";
    inline constexpr const char* inSide  = "in_side";
    inline constexpr const char* outMid  = "out_mid";
    inline constexpr const char* outSide = "out_side";
    inline constexpr const char* listen  = "listen";
    inline constexpr const char* bypass  = "bypass";
    inline constexpr const char* ms      = "ms";
}

/** Gains at or below this many decibels are silent and read "Off". */
inline constexpr float gainOffThresholdDb = -59.95f;

/** The host's text for a gain in decibels: "Off", "0 dB", "+3 dB", "-6.5 dB". */
juce::String gainToText (float decibels);

/** Reads a gain typed by the user: "off" and "-inf" mean the lowest gain; a decimal comma is
    accepted. The parameter clamps the result to its range. */
float gainFromText (const juce::String& text);

/** Linear factor of a gain in decibels; exactly 0 at or below the "Off" threshold. */
float dbToGain (float decibels);

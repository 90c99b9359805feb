/*
 * Builds the processor's own parameters for the value tree state: four gains that share a range
 * and text functions, a listen choice and two switches.
 */
#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"

#include <cmath>

juce::AudioProcessorValueTreeState::ParameterLayout VantrelProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // -60..+12 dB on a 0.1 dB grid, skewed so that -9 dB sits at the middle of the travel.
    juce::NormalisableRange<float> gainRange (-60.0f, 12.0f, 0.1f);
    // The normalised position is the proportion of the range raised to the skew. -9 dB lies at 51
    // / 72 = 0.708, and log 0.5 / log 0.708 is about 2.01, so 0.708 to that power gives 0.5.
    gainRange.skew = std::log (0.5f) / std::log ((-9.0f + 60.0f) / 72.0f);

    auto addGainParameter = [&] (const char* identifier, const char* name)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([] (float value, int) { return gainToText (value); })
                              .withValueFromStringFunction ([] (const juce::String& text) { return gainFromText (text); });

        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { identifier, 1 }, name,
                                                                 gainRange, 0.0f, attributes));
    };

    addGainParameter (ParamIDs::inMid, "Mid in");
    addGainParameter (ParamIDs::inSide, "Side in");
    addGainParameter (ParamIDs::outMid, "Mid out");
    addGainParameter (ParamIDs::outSide, "Side out");

    // The value is the index into this list, 0 for "Stereo" to 2 for "Side", so reordering the
    // names changes what saved states mean.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::listen, 1 }, "Listen",
                                                              juce::StringArray { "Stereo", "Mid", "Side" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::bypass, 1 }, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::ms, 1 }, "M/S", true));

    return layout;
}

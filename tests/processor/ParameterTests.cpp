/*
 * Pins down the plug-in's own parameters as a host meets them, and the functions that turn
 * decibels into text and into a gain factor. The parameter tests each build a fresh processor, so
 * they start from default values and share no state. They compare three views of one parameter:
 * the host's list, the lookup by ID, and the raw value in real units. The text and gain functions
 * are first tested alone with tables of cases, and the text pair then again through a parameter,
 * where normalising and clamping come in.
 */
#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Every parameter the host sees; the seven own ones come first, in this order.
    constexpr int expectedParameterCount = 264;

    struct OwnParameter
    {
        // The ID is the key for every lookup in the parameter tree, while the name is only the
        // text shown to the user.
        const char* id;
        const char* name;
    };

    // The order counts: entry i is compared with the host's parameter i, so swapping two rows here
    // fails the test even if the IDs stay valid.
    constexpr OwnParameter ownParameters[] = {
        { "in_mid", "Mid in" },    { "in_side", "Side in" }, { "out_mid", "Mid out" }, { "out_side", "Side out" },
        { "listen", "Listen" },    { "bypass", "Bypass" },   { "ms", "M/S" },
    };

    constexpr const char* gainIDs[] = { "in_mid", "in_side", "out_mid", "out_side" };

    // Gives access to the float type's own range and get(). The processor keeps ownership, so the
    // reference must not outlive it.
    juce::AudioParameterFloat& gainParameter (VantrelProcessor& processor, const char* id)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (id));
        EXPECT_NE (parameter, nullptr) << id;
        return *parameter;
    }

    /** The parameter as the host's wrapper uses it (the concrete classes hide these calls). */
    juce::AudioProcessorParameter& hostView (juce::AudioProcessorParameter& parameter) { return parameter; }
}

//==============================================================================
TEST (OwnParameters, LeadTheHostListInOrderWithTheirNamesAndVersionHint)
{
    VantrelProcessor processor;
    const auto& parameters = processor.getParameters();

    // An assertion that ends the test, because the loop below indexes into this list.
    ASSERT_EQ (parameters.size(), expectedParameterCount);
    EXPECT_TRUE (processor.getParameterTree().getSubgroups (false).isEmpty()) << "no parameter groups";

    for (int i = 0; i < (int) std::size (ownParameters); ++i)
    {
        SCOPED_TRACE (ownParameters[i].id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->paramID, juce::String (ownParameters[i].id));
        // The argument is a maximum length, large enough here that no name is cut short.
        EXPECT_EQ (parameter->getName (100), juce::String (ownParameters[i].name));
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getParameterIndex(), i);
        // Compares addresses: the host's list and the lookup by ID must lead to the same object,
        // not to two with equal names.
        EXPECT_EQ (parameter, processor.apvts.getParameter (ownParameters[i].id));

        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
    }
}

TEST (OwnParameters, GainsShareOneRangeCentredOnMinusNineDecibels)
{
    VantrelProcessor processor;

    for (auto* id : gainIDs)
    {
        SCOPED_TRACE (id);
        auto& gain = gainParameter (processor, id);

        EXPECT_EQ (gain.range.start, -60.0f);
        EXPECT_EQ (gain.range.end, 12.0f);
        EXPECT_FLOAT_EQ (gain.range.interval, 0.1f);
        // The skew puts -9 dB at the middle of the control: -9 lies (-9 + 60) / 72 = 0.70833 along
        // the range, and log (0.5) / log (0.70833) = 2.01005.
        EXPECT_FLOAT_EQ (gain.range.skew, 2.0100515f);
        EXPECT_FALSE (gain.range.symmetricSkew);

        EXPECT_EQ (gain.get(), 0.0f);
        EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(), 0.0f);
        // 0 dB lies 60 / 72 = 0.8333 along the range, and 0.8333 to the power of the skew is about
        // 0.6932.
        EXPECT_NEAR (hostView (gain).getDefaultValue(), 0.6932f, 1.0e-4f);
        EXPECT_FLOAT_EQ (hostView (gain).getValue(), hostView (gain).getDefaultValue());

        EXPECT_NEAR (gain.convertFrom0to1 (0.5f), -9.0f, 1.0e-4f);
        EXPECT_NEAR (gain.convertTo0to1 (-9.0f), 0.5f, 1.0e-6f);
        EXPECT_EQ (hostView (gain).getText (0.5f, 0), "-9 dB");
    }
}

TEST (OwnParameters, GainValuesAlwaysLieOnTheTenthOfADecibelGrid)
{
    VantrelProcessor processor;

    for (auto* id : gainIDs)
    {
        auto& gain = gainParameter (processor, id);

        for (int k = 0; k <= 1000; ++k)
        {
            // Sweeps the whole normalised range in 1001 positions, most of which fall between grid
            // points before the parameter snaps them.
            gain.setValueNotifyingHost ((float) k / 1000.0f);
            const float db = processor.apvts.getRawParameterValue (id)->load();
            // Counts tenths from the bottom of the range, so -9 dB gives 510 and the top, 12 dB,
            // gives 720. A tenth has no exact float form, hence the tolerance below.
            const float steps = (db + 60.0f) * 10.0f;

            ASSERT_GE (db, -60.0f) << id << " at " << k;
            ASSERT_LE (db, 12.0f) << id << " at " << k;
            ASSERT_NEAR (steps, std::round (steps), 1.0e-3f) << id << " holds " << db;
        }
    }
}

TEST (OwnParameters, ChoiceAndSwitchesStartAtStereoBypassOffAndMidSideOn)
{
    VantrelProcessor processor;

    auto* listen = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("listen"));
    ASSERT_NE (listen, nullptr);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ (listen->choices, (juce::StringArray { "Stereo", "Mid", "Side" }));
    EXPECT_EQ (listen->getIndex(), 0);
    EXPECT_EQ (hostView (*listen).getDefaultValue(), 0.0f);
    EXPECT_EQ (hostView (*listen).getText (0.0f, 100), "Stereo");
    // Three choices are spread evenly over 0 to 1, so index 1 sits at 0.5.
    EXPECT_EQ (hostView (*listen).getText (0.5f, 100), "Mid");
    EXPECT_EQ (hostView (*listen).getText (1.0f, 100), "Side");

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("bypass"));
    auto* ms = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("ms"));
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (ms, nullptr);
    EXPECT_FALSE (bypass->get());
    EXPECT_EQ (hostView (*bypass).getDefaultValue(), 0.0f);
    EXPECT_TRUE (ms->get());
    EXPECT_EQ (hostView (*ms).getDefaultValue(), 1.0f);
    EXPECT_EQ (hostView (*ms).getText (1.0f, 100), "On");
    EXPECT_EQ (hostView (*ms).getText (0.0f, 100), "Off");

    // Raw values are in real units, not normalised: the index for the choice, and 0 or 1 for the
    // switches.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("listen")->load(), 0.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("bypass")->load(), 0.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("ms")->load(), 1.0f);
}

//==============================================================================
TEST (GainText, FromDecibels)
{
    // Tenths are rounded to nearest with halves to the even neighbour (-0.05, 0.05, 0.25, -12.25).
    const struct { float db; const char* text; } cases[] = {
        { -72.0f, "Off" },        { -60.0f, "Off" },       { -59.95f, "Off" },       { -59.94f, "-59.9 dB" },
        { -59.9f, "-59.9 dB" },   { -12.5f, "-12.5 dB" },  { -12.25f, "-12.2 dB" },  { -10.0f, "-10 dB" },
        { -6.0f, "-6 dB" },       { -0.05f, "0 dB" },      { -0.04f, "0 dB" },       { 0.0f, "0 dB" },
        { 0.04f, "0 dB" },        { 0.05f, "0 dB" },       { 0.1f, "+0.1 dB" },      { 0.25f, "+0.2 dB" },
        { 0.75f, "+0.8 dB" },     { 1.0f, "+1 dB" },       { 10.0f, "+10 dB" },      { 11.96f, "+12 dB" },
        { 12.0f, "+12 dB" },
    };

    // Sign and decimals follow the rounded value: 11.96 becomes "+12 dB" without a decimal, and
    // 0.04 becomes "0 dB" without a plus.
    for (const auto& c : cases)
        EXPECT_EQ (gainToText (c.db), juce::String (c.text)) << "for " << c.db << " dB";
}

TEST (GainText, ToDecibels)
{
    // Case, outer spaces and the unit don't matter, and a comma works as the decimal point. Text
    // without a number gives 0 dB. Nothing is clamped at this stage: "+20 dB" stays 20 and "-100"
    // stays -100.
    const struct { const char* text; float db; } cases[] = {
        { "Off", -60.0f },        { "off", -60.0f },       { "OFF", -60.0f },        { "oFf", -60.0f },
        { "  Off  ", -60.0f },    { "\tOFF\n", -60.0f },   { "Off dB", -60.0f },     { "offdB", -60.0f },
        { "-inf", -60.0f },       { "-INF", -60.0f },      { " -Inf dB ", -60.0f },  { "-infdB", -60.0f },
        { "+3 dB", 3.0f },        { "3", 3.0f },           { "-6,5", -6.5f },        { "-6,5 dB", -6.5f },
        { "-6.5 dB", -6.5f },     { "12dB", 12.0f },       { "  -12.5dB ", -12.5f }, { "0 dB", 0.0f },
        { "+20 dB", 20.0f },      { "-100", -100.0f },     { "", 0.0f },             { "   ", 0.0f },
        { "dB", 0.0f },           { "loud", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (gainFromText (c.text), c.db) << "for \"" << c.text << "\"";
}

TEST (GainText, ParameterUsesBothFunctionsAndClampsTypedValues)
{
    VantrelProcessor processor;
    // Both references are the same parameter: this one converts between decibels and normalised
    // values, the next makes the host's calls.
    auto& range = gainParameter (processor, "in_mid");
    auto& gain = hostView (range);

    // The maximum length that a host passes does not shorten the text.
    EXPECT_EQ (gain.getText (range.convertTo0to1 (-12.5f), 3), "-12.5 dB");
    EXPECT_EQ (gain.getText (0.0f, 100), "Off");
    EXPECT_EQ (gain.getText (1.0f, 100), "+12 dB");
    EXPECT_EQ (gain.getText (gain.getDefaultValue(), 100), "0 dB");

    // The host gets a normalised value back, so the expected decibels are converted the same way.
    EXPECT_FLOAT_EQ (gain.getValueForText ("-6,5 dB"), range.convertTo0to1 (-6.5f));
    EXPECT_EQ (gain.getValueForText ("Off"), 0.0f);
    EXPECT_EQ (gain.getValueForText ("-inf"), 0.0f);
    // Here the range does clamp: 20 dB ends at the top, 12 dB, which is 1.0, and -100 dB below
    // ends at the bottom.
    EXPECT_EQ (gain.getValueForText ("+20 dB"), 1.0f);
    EXPECT_EQ (gain.getValueForText ("-100"), 0.0f);
    // Unreadable text counts as 0 dB, which is also the default of this parameter.
    EXPECT_NEAR (gain.getValueForText ("nonsense"), gain.getDefaultValue(), 1.0e-6f);
}

//==============================================================================
TEST (DecibelsToGain, MutesAtOffAndFollowsDecibelsAbove)
{
    // Above the mute point the factor is 10 to the power of dB / 20, so -6 dB gives 0.50119. The
    // switch to silence lies between -59.95 and -59.9.
    const struct { float db; float gain; } cases[] = {
        { -100.0f, 0.0f }, { -60.0f, 0.0f }, { -59.95f, 0.0f }, { -59.9f, 0.0010116f },
        { -6.0f, 0.50119f }, { 0.0f, 1.0f }, { 12.0f, 3.98107f },
    };

    // The tolerance scales with the expected gain, so it is zero for the muted rows, which must
    // give exactly 0.
    for (const auto& c : cases)
        EXPECT_NEAR (dbToGain (c.db), c.gain, c.gain * 1.0e-4f) << "for " << c.db << " dB";

    // Unity must be exact, which the tolerance in the loop would not prove.
    EXPECT_EQ (dbToGain (0.0f), 1.0f);
    // The very next float above the threshold must already be audible, so the mute can't reach
    // past it.
    EXPECT_GT (dbToGain (std::nextafter (gainOffThresholdDb, 0.0f)), 0.0f);
}

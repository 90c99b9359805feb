// What a VST3 host sees of the built bundle: its scan entry, factory, buses, parameters,
// programs and audio.
#include "support/Vst3BundleFixture.h"

using testsupport::fourCharCode;
using testsupport::Vst3BundleTest;

namespace
{
    // Every parameter the host sees; the seven own ones come first, in this order.
    constexpr int expectedParameterCount = 264;

    // The position in this array is the index the host sees, and the tests below use it directly:
    // 4 is the listen control, 5 the bypass and 6 the M/S switch. The names array and the list of
    // defaults run in parallel to it, so a new entry needs its partner in both.
    constexpr const char* ownParameterIDs[] = { "in_mid", "in_side", "out_mid", "out_side", "listen", "bypass", "ms" };
    constexpr const char* ownParameterNames[] = { "Mid in", "Side in", "Mid out", "Side out", "Listen", "Bypass", "M/S" };

    // A class ID is compared as four 32-bit words. The two IDs share the first, third and fourth
    // word and differ only in the second. Hosts find a plug-in in a saved project by its class ID,
    // so a changed word makes it a different plug-in to them.
    const std::array<juce::uint32, 4> componentClassId { 0xABCDEF01u, 0x9182FAEBu, fourCharCode ("OrVn"), fourCharCode ("Vntr") };
    const std::array<juce::uint32, 4> controllerClassId { 0xABCDEF01u, 0x1234ABCDu, fourCharCode ("OrVn"), fourCharCode ("Vntr") };
}

TEST_F (Vst3BundleTest, ScanListsOneAudioEffectWithTheProductIdentity)
{
    const auto& d = description();

    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Orvane Vantrel");
    EXPECT_EQ (d.descriptiveName, "Orvane Vantrel");
    EXPECT_EQ (d.manufacturerName, "Orvane Audio");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx|Tools");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.fileOrIdentifier, bundle().getFullPathName());
    // The host's number is a single integer made from the class ID, so it is compared with the
    // same calculation on the expected words. The words themselves are compared in the factory
    // test.
    EXPECT_EQ (d.uniqueId, testsupport::vst3UniqueIdOf (componentClassId)) << "class ID not formed from OrVn/Vntr";
}

TEST_F (Vst3BundleTest, FactoryRegistersTheComponentAndItsController)
{
    testsupport::Vst3FactoryRecord factory;
    juce::String error;
    // The checks below need a filled record, so a failed read ends the test here and prints its
    // reason.
    ASSERT_TRUE (testsupport::readVst3Factory (bundle(), factory, error)) << error;

    EXPECT_EQ (factory.vendor, "Orvane Audio");
    EXPECT_EQ (factory.url, "");
    EXPECT_EQ (factory.email, "");
    // Compared for equality: the value must be exactly 16, and one more flag would fail as well.
    EXPECT_EQ (factory.flags, 1 << 4) << "unicode class information only";

    ASSERT_EQ (factory.classes.size(), 2u);

    // Order counts here: entry i is held against the class the factory lists at i, first the
    // component, then its controller.
    const struct { const char* category; std::array<juce::uint32, 4> classId; } expected[] = {
        { "Audio Module Class", componentClassId },
        { "Component Controller Class", controllerClassId },
    };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& c = factory.classes[i];
        SCOPED_TRACE (expected[i].category);

        EXPECT_EQ (c.category, juce::String (expected[i].category));
        EXPECT_EQ (c.classId, expected[i].classId);
        EXPECT_EQ (c.name, "Orvane Vantrel");
        EXPECT_EQ (c.vendor, "Orvane Audio");
        EXPECT_EQ (c.version, "1.0.0");
        EXPECT_EQ (c.subCategories, "Fx|Tools");
        // Only the beginning is fixed, so a move to another 3.x SDK does not break the test.
        EXPECT_TRUE (c.sdkVersion.startsWith ("VST 3.")) << c.sdkVersion;
        EXPECT_EQ (c.classFlags, 0u);
        EXPECT_EQ (c.cardinality, 0x7fffffff) << "any number of instances";
    }
}

TEST_F (Vst3BundleTest, InstanceHasOneStereoInputAndOutputAndNoMidi)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Orvane Vantrel");
    // The bus counts are asserted, not just expected, because getBus returns a null pointer for a
    // bus that does not exist and the lines below dereference it.
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->getBus (true, 0)->isEnabled());
    EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());

    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->supportsDoublePrecisionProcessing());
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
}

TEST_F (Vst3BundleTest, ParametersInOrderWithNamesHashedIdsAndDefaults)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();

    // A missing own bypass parameter would show here as one more, added by the wrapper.
    ASSERT_EQ (parameters.size(), expectedParameterCount);

    // Normalised values, as a VST3 host stores them. The gain scale is not linear: 0.5 reads "-9
    // dB", 0.6932 reads "0 dB" and 1.0 reads "+12 dB". The figures are rounded to four decimals,
    // hence the tolerance of 1.0e-4 below.
    const float defaults[] = { 0.6932f, 0.6932f, 0.6932f, 0.6932f, 0.0f, 0.0f, 1.0f };

    for (int i = 0; i < (int) std::size (ownParameterIDs); ++i)
    {
        SCOPED_TRACE (ownParameterIDs[i]);
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getName (128), juce::String (ownParameterNames[i]));
        // VST3 knows a parameter by a number, which the hosting side returns as text. The number
        // is worked out from the ID string, so renaming an ID cuts existing host automation off
        // from its parameter.
        EXPECT_EQ (parameter->getParameterID(), juce::String (testsupport::vst3ParamIdFor (ownParameterIDs[i])));
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_NEAR (parameter->getDefaultValue(), defaults[i], 1.0e-4f);
        EXPECT_NEAR (parameter->getValue(), defaults[i], 1.0e-4f);
    }

    EXPECT_EQ (instance->getBypassParameter(), parameters[5]) << "\"bypass\" is the host's bypass";
    // The three steps of the listen control sit at 0, 0.5 and 1, which is why other tests choose
    // Mid with 0.5 and Side with 1.
    EXPECT_EQ (parameters[4]->getNumSteps(), 3);
    EXPECT_EQ (parameters[5]->getNumSteps(), 2);
    EXPECT_EQ (parameters[6]->getNumSteps(), 2);
}

TEST_F (Vst3BundleTest, ParameterTextsAsTheHostShowsThem)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), expectedParameterCount);

    // Read from the parameter, so that "0 dB" is checked at the exact default and not at its
    // four-decimal rounding.
    const float unityGain = parameters[0]->getDefaultValue();

    const struct { int index; float value; const char* text; } shown[] = {
        { 0, 0.0f, "Off" },    { 0, 0.5f, "-9 dB" },  { 0, unityGain, "0 dB" }, { 0, 1.0f, "+12 dB" },
        { 1, unityGain, "0 dB" }, { 2, 0.0f, "Off" }, { 3, 1.0f, "+12 dB" },
        { 4, 0.0f, "Stereo" }, { 4, 0.5f, "Mid" },    { 4, 1.0f, "Side" },
        { 5, 0.0f, "Off" },    { 5, 1.0f, "On" },     { 6, 0.0f, "Off" },       { 6, 1.0f, "On" },
    };

    // The failure message looks the index up in ownParameterIDs, so a row in this table may only
    // use indexes 0 to 6.
    for (const auto& c : shown)
        EXPECT_EQ (parameters[c.index]->getText (c.value, 128), juce::String (c.text)) << ownParameterIDs[c.index] << " at " << c.value;

    // What a user may type: a decimal comma, either case for "off" and "-INF", and a number
    // without a unit. Values beyond the range are limited, so "40" ends at "+12 dB".
    const struct { int index; const char* typed; const char* shownAfter; } typed[] = {
        { 0, "-6,5 dB", "-6.5 dB" }, { 0, "off", "Off" }, { 1, "-INF", "Off" }, { 2, "+3 dB", "+3 dB" },
        { 3, "40", "+12 dB" },       { 4, "Mid", "Mid" }, { 4, "Side", "Side" }, { 6, "off", "Off" },
    };

    for (const auto& c : typed)
    {
        auto* parameter = parameters[c.index];
        // Text goes to a value and back to text, so the check covers parsing, limiting and display
        // together and needs no tolerance.
        EXPECT_EQ (parameter->getText (parameter->getValueForText (c.typed), 128), juce::String (c.shownAfter))
            << ownParameterIDs[c.index] << " typed \"" << c.typed << "\"";
    }
}

TEST_F (Vst3BundleTest, ShowsTheSingleProgramDefault)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The framework's hosting lists programs only through a program-change parameter, which a
    // plug-in with one program has not; hosts read the program list itself.
    EXPECT_EQ (testsupport::getVst3ProgramNames (*instance), juce::StringArray { "Default" });
}

TEST_F (Vst3BundleTest, DefaultsPassAudioThrough)
{
    constexpr double sampleRate = 44100.0;
    auto instance = createInstance (sampleRate, 512);
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (sampleRate, 512);
    juce::int64 position = 0;
    // At the defaults the Mid/Side encoder and decoder cancel out, so the largest deviation from
    // the input is only rounding. The limit of 1.0e-6 lies 120 dB below full scale.
    EXPECT_LT (processTestSignal (*instance, sampleRate, 512, 8, position), 1.0e-6f);
    instance->releaseResources();
}

TEST_F (Vst3BundleTest, HostParameterChangeReachesTheAudio)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    auto instance = createInstance (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    // "listen" to Side: Mid is ramped out within 20 ms, leaving Side on the left and its
    // negation on the right.
    instance->getParameters()[4]->setValue (1.0f);

    juce::int64 position = 0;
    // Three blocks are 1536 samples, about 35 ms at 44.1 kHz. The 20 ms ramp takes 882 of them, so
    // the block examined next is fully settled.
    processTestSignal (*instance, sampleRate, blockSize, 3, position);

    juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
    juce::MidiBuffer midi;
    // The signal goes on from where the settling blocks stopped. The input is kept in a buffer of
    // its own because processBlock overwrites the one it is given.
    testsupport::fillStereoTestSignal (input, position, sampleRate);
    buffer.makeCopyOf (input);
    instance->processBlock (buffer, midi);

    for (int i = 0; i < blockSize; ++i)
    {
        // For a left sample of 0.8 and a right sample of 0.2, Side is 0.3, so 0.3 is due on the
        // left and -0.3 on the right.
        const float side = (input.getSample (0, i) - input.getSample (1, i)) * 0.5f;
        ASSERT_NEAR (buffer.getSample (0, i), side, 1.0e-6f) << "sample " << i;
        ASSERT_NEAR (buffer.getSample (1, i), -side, 1.0e-6f) << "sample " << i;
    }

    instance->releaseResources();
}

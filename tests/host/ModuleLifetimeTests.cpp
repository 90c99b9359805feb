// A host that runs a third-party VST3 directly and also inside this plug-in: deleting the last
// instance of this plug-in must leave the third-party module usable for the host.
#include "support/MessagePump.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3BundleFixture.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    juce::MemoryBlock vantrelStateHosting (const juce::PluginDescription& hosted)
    {
        juce::XmlElement root ("VANTREL");
        root.setAttribute ("version", 1);
        root.setAttribute ("mode", 0);
        root.addChildElement (hosted.createXml().release());

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    }

    bool processesFiniteAudio (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        testsupport::fillStereoTestSignal (buffer, position, sampleRate);
        instance.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }
}

class ModuleLifetime : public testsupport::Vst3BundleTest
{
protected:
    void hostInsideThePlugIn (const juce::PluginDescription& hosted);
};

/** Creates an instance of the plug-in, has it host the given plug-in as a restored project
    does, runs it until the host sees the hosted plug-in's parameter names, and deletes it. */
void ModuleLifetime::hostInsideThePlugIn (const juce::PluginDescription& hosted)
{
    auto vantrel = createInstance (sampleRate, blockSize);
    ASSERT_NE (vantrel, nullptr);
    vantrel->prepareToPlay (sampleRate, blockSize);
    testsupport::restoreComponentState (*vantrel, vantrelStateHosting (hosted));

    // The names reach the host through the plug-in's own message thread, once it has settled.
    auto* firstProxy = vantrel->getParameters()[7];
    EXPECT_TRUE (testsupport::pumpUntil ([&]
    {
        EXPECT_TRUE (processesFiniteAudio (*vantrel));
        return ! firstProxy->getName (128).startsWith ("Mid ");
    }, 20000)) << "the hosted plug-in did not load";

    vantrel->releaseResources();
}

// The host's own instances of a module keep working, and new ones can be made, after the last
// instance of the plug-in that also hosted that module has gone; a later instance of the plug-in
// still works (its framework was kept, not restarted).
TEST_F (ModuleLifetime, ThirdPartyModuleOutlivesTheLastInstanceThatHostedIt)
{
    const auto zamBundle = testsupport::unpackedZamBundle ("ZamCompX2");

    if (zamBundle == juce::File())
        GTEST_SKIP() << testsupport::zamPluginsUnavailableReason();

    const auto zamDescriptions = host.describe (zamBundle);
    ASSERT_FALSE (zamDescriptions.isEmpty());
    const auto zam = zamDescriptions.getReference (0);

    juce::String error;
    auto direct = host.createInstance (zam, sampleRate, blockSize, error);
    ASSERT_NE (direct, nullptr) << error;
    direct->prepareToPlay (sampleRate, blockSize);
    EXPECT_TRUE (processesFiniteAudio (*direct));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        hostInsideThePlugIn (zam);

        // The last instance of the plug-in is gone: the host goes on with the module it loaded.
        EXPECT_TRUE (processesFiniteAudio (*direct));

        auto another = host.createInstance (zam, sampleRate, blockSize, error);
        ASSERT_NE (another, nullptr) << error;
        another->prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (processesFiniteAudio (*another));
        another->releaseResources();
    }

    direct->releaseResources();
}

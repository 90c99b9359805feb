// The saved state through the built VST3 bundle, as a host uses it: one instance is set up and
// saved, a new instance is given the saved block, and everything is read back through the new
// instance's parameters and its own saved state.
#include "fixtures/FixtureParameters.h"
#include "support/FixturePlugins.h"
#include "support/FixtureStates.h"
#include "support/MessagePump.h"
#include "support/Vst3BundleFixture.h"

#include <array>
#include <atomic>
#include <thread>

using testsupport::Vst3BundleTest;

namespace
{
    constexpr int numOwnParameters = 7;
    constexpr int proxiesPerSlot = 128;

    /** The host-side index of a proxy: after the own parameters, "a001".."a128", "b001".."b128". */
    constexpr int proxyIndex (int slot, int index) { return numOwnParameters + slot * proxiesPerSlot + index; }

    // The framework's VST3 hosting keeps a plug-in's state as its component's block, in Base64
    // inside a small XML document; these two put our document in and take it out again.
    std::unique_ptr<juce::XmlElement> documentInHostState (const juce::MemoryBlock& hostState)
    {
        auto head = testsupport::fromStateBytes (hostState);
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
            return nullptr;

        juce::MemoryBlock componentState;
        componentState.fromBase64Encoding (component->getAllSubText());
        return testsupport::fromStateBytes (componentState);
    }

    std::unique_ptr<juce::XmlElement> savedDocument (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        return documentInHostState (hostState);
    }

    juce::String proxyText (juce::AudioPluginInstance& instance, int slot, int index)
    {
        auto* parameter = instance.getParameters()[proxyIndex (slot, index)];
        return parameter->getText (parameter->getValue(), 1024);
    }

    juce::String proxyName (juce::AudioPluginInstance& instance, int slot, int index)
    {
        return instance.getParameters()[proxyIndex (slot, index)]->getName (1024);
    }

    /** The tags that the saved document's "STATE" elements hold, slot 0 first; "" for none. */
    std::array<juce::String, 2> tagsInDocument (const juce::XmlElement& document)
    {
        std::array<juce::String, 2> tags;
        for (auto* state : document.getChildWithTagNameIterator ("STATE"))
            tags[(size_t) juce::jlimit (0, 1, state->getIntAttribute ("slot"))]
                = testsupport::tagInFixtureState (testsupport::stateBlockOf (*state));
        return tags;
    }

    /** The same plug-in in both documents' "PLUGIN" (a new load renews the description's times). */
    bool sameDescription (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        juce::PluginDescription first, second;
        return first.loadFromXml (*a.getChildByName ("PLUGIN")) && second.loadFromXml (*b.getChildByName ("PLUGIN"))
            && first.isDuplicateOf (second) && first.name == second.name && first.fileOrIdentifier == second.fileOrIdentifier;
    }

    // Non-default settings of every own parameter, entered as texts as a host's user would.
    const char* const ownTexts[numOwnParameters] = { "-6 dB", "+3 dB", "-20.5 dB", "+12 dB", "Mid", "On", "Off" };

    class StateRoundTrip : public Vst3BundleTest
    {
    protected:
        /** A new instance of the bundle that hosts the fixture with these tags in this mode,
            given to it as a saved state names it. */
        std::unique_ptr<juce::AudioPluginInstance> instanceHostingFixture (int mode, const juce::String& tag0,
                                                                           const juce::String& tag1)
        {
            auto instance = createInstance();
            if (instance == nullptr)
                return nullptr;

            const auto document = testsupport::makeVantrelDocument (
                mode, testsupport::fixtureDescription ("Stereo"), testsupport::fixtureStateWithTag (tag0),
                tag1.isEmpty() ? juce::MemoryBlock() : testsupport::fixtureStateWithTag (tag1));
            const auto hostState = testsupport::toVst3HostState (*document);
            instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

            const bool loaded = testsupport::pumpUntil ([&] {
                return proxyText (*instance, 0, fixture::tagIndex) == tag0
                    && (tag1.isEmpty() || proxyText (*instance, 1, fixture::tagIndex) == tag1);
            }, 10000);

            EXPECT_TRUE (loaded) << "the fixture was not loaded inside the plug-in";
            return loaded ? std::move (instance) : nullptr;
        }

        /** Sets every own parameter and the hosted Gain (through proxy a001) as a host would. */
        static void setParameters (juce::AudioPluginInstance& instance)
        {
            for (int i = 0; i < numOwnParameters; ++i)
            {
                auto* parameter = instance.getParameters()[i];
                parameter->setValue (parameter->getValueForText (ownTexts[i]));
            }

            instance.getParameters()[proxyIndex (0, fixture::gainIndex)]->setValue (fixture::gainToNormalised (0.5f));
        }

        /** Every own parameter as the source instance had it, read back through the host. */
        static void expectOwnParameters (juce::AudioPluginInstance& restored, juce::AudioPluginInstance& source)
        {
            for (int i = 0; i < numOwnParameters; ++i)
            {
                auto* parameter = restored.getParameters()[i];
                EXPECT_EQ (parameter->getText (parameter->getValue(), 128), juce::String (ownTexts[i])) << parameter->getName (64);
                EXPECT_FLOAT_EQ (parameter->getValue(), source.getParameters()[i]->getValue()) << parameter->getName (64);
            }
        }

        /** Waits until the plug-in has told the host of its parameter names: no sooner than a
            second after a restore, once audio has run since. */
        static bool waitForNames (juce::AudioPluginInstance& instance, int slot, int index, const juce::String& expected)
        {
            instance.prepareToPlay (44100.0, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;

            auto nextBlock = juce::Time::getMillisecondCounter();
            const bool named = testsupport::pumpUntil ([&] {
                if (juce::Time::getMillisecondCounter() >= nextBlock)
                {
                    buffer.clear();
                    instance.processBlock (buffer, midi);
                    nextBlock += 20;
                }
                return proxyName (instance, slot, index) == expected;
            }, 12000);

            instance.releaseResources();
            return named;
        }
    };
}

TEST_F (StateRoundTrip, StereoKeepsParametersModePluginStateAndNames)
{
    auto source = instanceHostingFixture (0, "stereo-tag", {});
    ASSERT_NE (source, nullptr);
    setParameters (*source);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    const auto sourceDocument = documentInHostState (saved);
    ASSERT_NE (sourceDocument, nullptr);
    EXPECT_EQ (sourceDocument->getStringAttribute ("mode"), "0");
    auto* sourceNames = sourceDocument->getChildByName ("NAMES");
    ASSERT_NE (sourceNames, nullptr);
    ASSERT_EQ (sourceNames->getNumChildElements(), 128);
    EXPECT_EQ (sourceNames->getChildElement (fixture::tagIndex)->getStringAttribute ("name"), "Tag");

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    expectOwnParameters (*restored, *source);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return proxyText (*restored, 0, fixture::tagIndex) == "stereo-tag"; }, 10000))
        << "the hosted plug-in should be restored with its own state";

    const auto restoredDocument = savedDocument (*restored);
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_EQ (restoredDocument->getStringAttribute ("mode"), "0");
    EXPECT_EQ (restoredDocument->getNumChildElements(), 4) << "PARAMS, PLUGIN, one STATE, NAMES";
    EXPECT_TRUE (sameDescription (*restoredDocument, *sourceDocument));
    EXPECT_TRUE (restoredDocument->getChildByName ("NAMES")->isEquivalentTo (sourceNames, false));

    auto* state = restoredDocument->getChildByName ("STATE");
    ASSERT_NE (state, nullptr);
    const auto block = testsupport::stateBlockOf (*state);
    EXPECT_EQ (testsupport::tagInFixtureState (block), "stereo-tag");
    EXPECT_NEAR (testsupport::fixtureParameterInState (block, fixture::gainIndex), fixture::gainToNormalised (0.5f), 1.0e-4f)
        << "the Gain set through the proxy is part of the hosted state";

    // The host learns the proxies' names once the plug-in tells it: mirrored, without prefix.
    EXPECT_TRUE (waitForNames (*restored, 0, fixture::tagIndex, "Tag"));
    EXPECT_EQ (proxyName (*restored, 0, fixture::gainIndex), "Gain");
    EXPECT_EQ (proxyName (*restored, 1, 0), "Side 1") << "no second instance in Stereo";
}

TEST_F (StateRoundTrip, DualMonoRestoredOnTheHostsThreadKeepsBothStates)
{
    auto source = instanceHostingFixture (1, "mid-tag", "side-tag");
    ASSERT_NE (source, nullptr);
    setParameters (*source);

    // "M/S" off renames the Dual-mono proxies "L: " and "R: " once the plug-in has seen it.
    std::unique_ptr<juce::XmlElement> sourceDocument;
    ASSERT_TRUE (testsupport::pumpUntil ([&] {
        sourceDocument = savedDocument (*source);
        auto* names = sourceDocument != nullptr ? sourceDocument->getChildByName ("NAMES") : nullptr;
        return names != nullptr && names->getNumChildElements() == 256
            && names->getChildElement (0)->getStringAttribute ("name") == "L: Gain";
    }, 5000));

    EXPECT_EQ (sourceDocument->getStringAttribute ("mode"), "1");
    EXPECT_EQ (tagsInDocument (*sourceDocument), (std::array<juce::String, 2> { "mid-tag", "side-tag" }));

    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    // The host restores on a thread of its own, while its message thread goes on.
    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    std::atomic<bool> done { false };
    std::thread hostThread ([&] { restored->setStateInformation (saved.getData(), (int) saved.getSize()); done = true; });
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return done.load(); }, 10000));
    hostThread.join();

    expectOwnParameters (*restored, *source); // at once
    EXPECT_TRUE (testsupport::pumpUntil ([&] {
        return proxyText (*restored, 0, fixture::tagIndex) == "mid-tag"
            && proxyText (*restored, 1, fixture::tagIndex) == "side-tag";
    }, 10000)) << "both hosted instances should be restored, each with its own state";

    const auto restoredDocument = savedDocument (*restored);
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_EQ (restoredDocument->getStringAttribute ("mode"), "1");
    EXPECT_EQ (tagsInDocument (*restoredDocument), (std::array<juce::String, 2> { "mid-tag", "side-tag" }));
    EXPECT_TRUE (sameDescription (*restoredDocument, *sourceDocument));
    EXPECT_TRUE (restoredDocument->getChildByName ("NAMES")->isEquivalentTo (sourceDocument->getChildByName ("NAMES"), false));

    EXPECT_TRUE (waitForNames (*restored, 1, fixture::tagIndex, "R: Tag"));
    EXPECT_EQ (proxyName (*restored, 0, fixture::gainIndex), "L: Gain");
}

// Names stored in a project show through the host while the plug-in they belong to is missing.
TEST_F (StateRoundTrip, StoredNamesReachTheHostWhenThePluginCannotLoad)
{
    auto document = juce::parseXML (R"(<VANTREL version="1" mode="1">)"
                                    R"(<PLUGIN name="Gone" format="VST3" file="/nonexistent/Gone.vst3" uniqueId="99"/>)"
                                    R"(<NAMES><N k="0" i="0" name="Mid: Drive"/><N k="1" i="1" name="Side: Tone"/></NAMES>)"
                                    R"(</VANTREL>)");
    ASSERT_NE (document, nullptr);
    const auto hostState = testsupport::toVst3HostState (*document);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

    EXPECT_TRUE (waitForNames (*instance, 0, 0, "Mid: Drive"));
    EXPECT_EQ (proxyName (*instance, 1, 1), "Side: Tone");
    EXPECT_EQ (proxyName (*instance, 0, 1), "Mid 2");

    // The failed choice stays in the project; unbound proxies write no names.
    const auto saved = savedDocument (*instance);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("PLUGIN")->getStringAttribute ("name"), "Gone");
    EXPECT_EQ (saved->getChildByName ("NAMES")->getNumChildElements(), 0);
}

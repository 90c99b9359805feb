// The proxy parameters as the host sees them through the processor: unbound, bound to the
// fixture's 300 parameters through the real VST3 hosting, renamed with the mode and the "ms"
// switch, forwarding values, changes and gestures both ways, and the announcement of new names
// once the host has settled.
#include "fixtures/FixtureParameters.h"
#include "processor/Parameters.h"
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/FakePluginFormat.h"
#include "support/FixturePlugins.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

using testsupport::ProcessorAccess;

namespace
{
    constexpr int firstProxyIndex = 7;

    int hostIndexOf (int slot, int index) { return firstProxyIndex + slot * VantrelProcessor::proxiesPerSlot + index; }

    /** A prepared processor with the fixture loaded synchronously. */
    struct FixtureRig
    {
        FixtureRig (const char* personality, HostingMode mode, const juce::MemoryBlock& state0 = {},
                    const juce::MemoryBlock& state1 = {})
        {
            processor.prepareToPlay (44100.0, 512);
            processor.loadPlugin (testsupport::fixtureDescription (personality), mode, state0, state1, true);
        }

        ProxyParam& proxy (int slot, int index) { return *ProcessorAccess::getProxy (processor, slot, index); }
        juce::AudioProcessorParameter& hosted (int slot, int index)
        {
            return *processor.getInstance (slot)->getParameters()[index];
        }

        void processBlock()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        VantrelProcessor processor;
    };

    bool contains (const std::vector<int>& values, int value)
    {
        return std::find (values.begin(), values.end(), value) != values.end();
    }
}

//==============================================================================
TEST (UnboundProxies, ShowDefaultNamesAndKeepTheirOwnValue)
{
    VantrelProcessor processor;

    struct Case
    {
        int slot, index;
        const char* id;
        const char* name;
    };

    for (const auto& c : { Case { 0, 0, "a001", "Mid 1" }, Case { 0, 127, "a128", "Mid 128" },
                           Case { 1, 0, "b001", "Side 1" }, Case { 1, 127, "b128", "Side 128" } })
    {
        SCOPED_TRACE (c.id);
        auto& proxy = *ProcessorAccess::getProxy (processor, c.slot, c.index);
        EXPECT_EQ (proxy.getParameterID(), c.id);
        EXPECT_EQ (proxy.getVersionHint(), 1);
        EXPECT_EQ (proxy.getName (1024), c.name);
        EXPECT_EQ (proxy.getName (3), juce::String (c.name).substring (0, 3));
        EXPECT_EQ (proxy.getParameterIndex(), hostIndexOf (c.slot, c.index));
        EXPECT_FALSE (proxy.isBound());
    }

    auto& proxy = *ProcessorAccess::getProxy (processor, 0, 5);
    EXPECT_EQ (proxy.getText (0.5f, 1024), "0.50");
    EXPECT_EQ (proxy.getText (0.123456f, 2), "0.12") << "unbound text is not cut";
    EXPECT_EQ (proxy.getNumSteps(), 2147483647);
    EXPECT_FALSE (proxy.isDiscrete());
    EXPECT_FALSE (proxy.isBoolean());
    EXPECT_TRUE (proxy.isAutomatable());
    EXPECT_FALSE (proxy.isMetaParameter());
    EXPECT_EQ (proxy.getLabel(), "");
    EXPECT_EQ (proxy.getDefaultValue(), 0.0f);
    EXPECT_EQ (proxy.getValue(), 0.0f);
    EXPECT_TRUE (proxy.getAllValueStrings().isEmpty());

    struct Typed
    {
        const char* text;
        float value;
    };

    for (const auto& t : { Typed { "0.25", 0.25f }, Typed { "1", 1.0f }, Typed { "7", 1.0f }, Typed { "-3", 0.0f },
                           Typed { "words", 0.0f } })
        EXPECT_EQ (proxy.getValueForText (t.text), t.value) << t.text;

    for (const auto& set : { Typed { "0.75", 0.75f }, Typed { "1.5", 1.0f }, Typed { "-0.5", 0.0f } })
    {
        proxy.setValue (juce::String (set.text).getFloatValue());
        EXPECT_EQ (proxy.getValue(), set.value) << "set " << set.text;
    }

    auto* marker = ProcessorAccess::listMarker (processor);
    EXPECT_EQ (marker->getParameterID(), "names_marker");
    EXPECT_EQ (marker->getName (1024), "(slot names)");
    EXPECT_EQ (marker->getName (5), "(slot");
    EXPECT_EQ (marker->getParameterIndex(), 263);
    EXPECT_FALSE (marker->isAutomatable());
    marker->setValue (0.8f);
    EXPECT_EQ (marker->getValue(), 0.0f);
    EXPECT_EQ (marker->getValueForText ("0.8"), 0.0f);
}

// In Stereo the single instance's first 128 parameters are mirrored without prefix; the rest of
// its 300 get no proxy and the "b" proxies stay unbound.
TEST (BoundProxies, StereoMirrorsTheFirst128ParametersWithoutPrefix)
{
    FixtureRig rig ("Stereo", Stereo);
    ASSERT_EQ (rig.processor.slotCount, 1) << rig.processor.getStatusText();
    const auto& hostedParameters = rig.processor.getInstance (0)->getParameters();
    ASSERT_GT (hostedParameters.size(), fixture::numParameters - 1);

    for (int j = 0; j < VantrelProcessor::proxiesPerSlot; ++j)
    {
        auto& proxy = rig.proxy (0, j);
        ASSERT_TRUE (proxy.isBound()) << j;
        ASSERT_EQ (proxy.getName (1024), hostedParameters[j]->getName (1024)) << j;
        ASSERT_EQ (proxy.getValue(), hostedParameters[j]->getValue()) << j;
        ASSERT_EQ (proxy.getNumSteps(), hostedParameters[j]->getNumSteps()) << j;
        ASSERT_EQ (proxy.getDefaultValue(), hostedParameters[j]->getDefaultValue()) << j;

        auto& other = rig.proxy (1, j);
        ASSERT_FALSE (other.isBound()) << j;
        ASSERT_EQ (other.getName (1024), "Side " + juce::String (j + 1));
    }

    EXPECT_EQ (rig.proxy (0, fixture::gainIndex).getName (1024), "Gain");
    EXPECT_EQ (rig.proxy (0, 127).getName (1024), "Param 128");

    // Value, text and typed text go to the bound parameter.
    auto& gain = rig.proxy (0, fixture::gainIndex);
    gain.setValue (fixture::gainToNormalised (0.5f));
    EXPECT_FLOAT_EQ (rig.hosted (0, fixture::gainIndex).getValue(), fixture::gainToNormalised (0.5f));
    EXPECT_FLOAT_EQ (gain.getValue(), fixture::gainToNormalised (0.5f));
    EXPECT_EQ (gain.getText (0.25f, 1024), rig.hosted (0, fixture::gainIndex).getText (0.25f, 1024));
    EXPECT_EQ (gain.getValueForText ("1.5"), rig.hosted (0, fixture::gainIndex).getValueForText ("1.5"));

    rig.proxy (0, fixture::tagIndex).getValueForText ("typed through the proxy");
    EXPECT_EQ (testsupport::fixtureTag (*rig.processor.getInstance (0)), "typed through the proxy");
}

// Dual mono prefixes the names by slot; switching "ms" renames them through the asynchronous
// update. With one instance live the switch renames nothing.
TEST (BoundProxies, DualMonoNamesFollowTheMidSideSwitch)
{
    struct Step
    {
        bool midSide;
        const char* first;
        const char* second;
    };

    {
        FixtureRig rig ("Mono", DualMono);
        ASSERT_EQ (rig.processor.slotCount, 2) << rig.processor.getStatusText();
        EXPECT_EQ (rig.proxy (0, 0).getName (1024), "Mid: Gain");
        EXPECT_EQ (rig.proxy (1, 0).getName (1024), "Side: Gain");
        EXPECT_EQ (rig.proxy (1, 0).getName (8), "Side: Ga");

        for (const auto& step : { Step { false, "L: Gain", "R: Gain" }, Step { true, "Mid: Gain", "Side: Gain" } })
        {
            SCOPED_TRACE (step.midSide ? "ms on" : "ms off");
            ProcessorAccess::namesPending (rig.processor) = false;
            testsupport::setOwnParameter (rig.processor, ParamIDs::ms, step.midSide ? 1.0f : 0.0f);
            EXPECT_EQ (rig.proxy (0, 3).getName (1024), step.midSide ? "L: Tag" : "Mid: Tag") << "renamed before the update";

            EXPECT_TRUE (testsupport::pumpUntil ([&] { return rig.proxy (0, 0).getName (1024) == step.first; }));
            EXPECT_EQ (rig.proxy (1, 0).getName (1024), step.second);
            EXPECT_EQ (rig.proxy (1, 127).getName (1024), juce::String (step.second).upToFirstOccurrenceOf (":", true, false) + " Param 128");
            EXPECT_EQ (ProcessorAccess::msState (rig.processor).load(), step.midSide);
            EXPECT_TRUE (ProcessorAccess::namesPending (rig.processor).load());
        }
    }

    {
        FixtureRig rig ("Stereo", Stereo);
        ASSERT_EQ (rig.processor.slotCount, 1);
        ProcessorAccess::namesPending (rig.processor) = false;
        testsupport::setOwnParameter (rig.processor, ParamIDs::ms, 0.0f);
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::msState (rig.processor).load(); }));
        EXPECT_EQ (rig.proxy (0, 0).getName (1024), "Gain");
        EXPECT_EQ (rig.proxy (1, 0).getName (1024), "Side 1");
        EXPECT_FALSE (ProcessorAccess::namesPending (rig.processor).load()) << "nothing was renamed";
    }
}

// Stored names from a restore show while nothing is live; once an instance is live every stored
// name goes, also those of proxies that stay unbound.
TEST (BoundProxies, RestoredNamesShowUntilAnInstanceIsLive)
{
    VantrelProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    juce::XmlElement root ("VANTREL");
    root.setAttribute ("version", 1);
    root.setAttribute ("mode", 0);
    root.addChildElement (testsupport::fixtureDescription ("Stereo").createXml().release());
    auto* names = root.createNewChildElement ("NAMES");

    for (const auto& [k, i, name] : { std::tuple { 0, 0, "Stored gain" }, std::tuple { 0, 4, "Stored five" },
                                      std::tuple { 1, 0, "Stored side" } })
    {
        auto* entry = names->createNewChildElement ("N");
        entry->setAttribute ("k", k);
        entry->setAttribute ("i", i);
        entry->setAttribute ("name", name);
    }

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (root, state);

    // From a host thread the names are applied at once and the load is left to the message thread.
    std::thread hostThread ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    hostThread.join();

    EXPECT_EQ (processor.slotCount, 0);
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 0, 0)->getName (1024), "Stored gain");
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 0, 4)->getName (1024), "Stored five");
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 1, 0)->getName (1024), "Stored side");
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 0, 1)->getName (1024), "Mid 2");

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return processor.slotCount == 1; })) << processor.getStatusText();
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 0, 0)->getName (1024), "Gain");
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 0, 4)->getName (1024), "Param 5");
    EXPECT_EQ (ProcessorAccess::getProxy (processor, 1, 0)->getName (1024), "Side 1") << "unbound, its stored name is cleared too";
}

// A value the host set on an unbound proxy does not reach the plug-in loaded later.
TEST (BoundProxies, ValueSetWhileUnboundIsNotTransferred)
{
    VantrelProcessor processor;
    ProcessorAccess::getProxy (processor, 0, fixture::gainIndex)->setValue (0.9f);
    processor.loadPlugin (testsupport::fixtureDescription ("Stereo"), Stereo, {}, {}, true);
    ASSERT_EQ (processor.slotCount, 1);

    const float defaultGain = fixture::gainToNormalised (fixture::defaultGain);
    EXPECT_FLOAT_EQ (processor.getInstance (0)->getParameters()[fixture::gainIndex]->getValue(), defaultGain);
    EXPECT_FLOAT_EQ (ProcessorAccess::getProxy (processor, 0, fixture::gainIndex)->getValue(), defaultGain);

    processor.unloadPlugin();
    EXPECT_FLOAT_EQ (ProcessorAccess::getProxy (processor, 0, fixture::gainIndex)->getValue(), 0.9f) << "its own value is kept";
}

//==============================================================================
// Changes and gestures of a hosted parameter reach the host as changes of its proxy; an open
// gesture is ended when the proxy's parameter goes; parameters beyond the 128th are not heard.
TEST (Notifications, HostedChangesAndGesturesReachTheHostThroughTheProxy)
{
    FixtureRig rig ("Mono", DualMono);
    ASSERT_EQ (rig.processor.slotCount, 2);
    testsupport::ProcessorEvents events;
    rig.processor.addListener (&events);

    // A state given to the live second instance changes its gain; the hosted VST3 reports every
    // parameter it re-read.
    const auto state = testsupport::fixtureState ("changed", 0.25f);
    rig.processor.getInstance (1)->setStateInformation (state.getData(), (int) state.getSize());

    const auto changes = events.valueChanges();
    const int gainProxy = hostIndexOf (1, fixture::gainIndex);
    const auto gainChange = std::find_if (changes.begin(), changes.end(), [&] (auto& v) { return v.index == gainProxy; });
    ASSERT_NE (gainChange, changes.end()) << changes.size() << " changes, none for b001";
    EXPECT_FLOAT_EQ (gainChange->value, fixture::gainToNormalised (0.25f));
    EXPECT_FLOAT_EQ (rig.proxy (1, fixture::gainIndex).getValue(), fixture::gainToNormalised (0.25f));

    for (const auto& v : changes)
    {
        ASSERT_GE (v.index, hostIndexOf (1, 0));
        ASSERT_LE (v.index, hostIndexOf (1, 127)) << "a change beyond the 128th parameter was forwarded";
    }

    auto& hostedGain = rig.hosted (0, fixture::gainIndex);
    hostedGain.beginChangeGesture();
    hostedGain.endChangeGesture();
    EXPECT_TRUE (contains (events.gestureBegins(), hostIndexOf (0, 0)));
    EXPECT_TRUE (contains (events.gestureEnds(), hostIndexOf (0, 0)));

    // Left open when the instance goes: the host's gesture is ended for it.
    rig.hosted (0, fixture::latencyIndex).beginChangeGesture();
    const auto endsBefore = events.gestureEnds().size();
    rig.processor.unloadPlugin();
    const auto ends = events.gestureEnds();
    EXPECT_EQ (ends.size(), endsBefore + 1);
    EXPECT_TRUE (contains (ends, hostIndexOf (0, 1)));

    rig.processor.removeListener (&events);
}

namespace
{
    /** A hosted parameter whose text takes as long as the test wants. */
    struct SlowTextParameter : juce::AudioParameterFloat
    {
        SlowTextParameter() : juce::AudioParameterFloat (juce::ParameterID { "slow", 1 }, "Slow", 0.0f, 1.0f, 0.5f) {}

        juce::String getText (float value, int maximumLength) const override
        {
            if (whileAskedForText)
                whileAskedForText();

            return ("slow " + juce::String (value, 2)).substring (0, maximumLength);
        }

        std::function<void()> whileAskedForText;
    };

    struct InstanceWithSlowText : testsupport::FakePluginInstance
    {
        InstanceWithSlowText() : FakePluginInstance (nullptr, 0)
        {
            auto p = std::make_unique<SlowTextParameter>();
            parameter = p.get();
            addHostedParameter (std::move (p));
        }

        SlowTextParameter* parameter = nullptr;
    };
}

// A hosted instance that reports a change from its own thread is not held up while the host is
// in the middle of asking the same proxy for a text (which the proxy forwards under its lock).
TEST (Notifications, ChangeFromTheInstanceIsNotHeldUpByAForwardedText)
{
    VantrelProcessor processor;
    auto* format = new testsupport::FakePluginFormat();
    InstanceWithSlowText* instance = nullptr;
    format->factory = [&] (const juce::PluginDescription&, juce::String&)
    {
        auto made = std::make_unique<InstanceWithSlowText>();
        instance = made.get();
        return made;
    };
    processor.formatManager.addFormat (format);
    processor.loadPlugin (format->describe(), Stereo, {}, {}, true);
    ASSERT_EQ (processor.slotCount, 1);
    ASSERT_NE (instance, nullptr);

    testsupport::ProcessorEvents hostView;
    processor.addListener (&hostView);

    std::atomic<bool> askedForText { false }, forwarded { false };
    juce::WaitableEvent changeForwarded;

    instance->parameter->whileAskedForText = [&]
    {
        askedForText = true;
        changeForwarded.wait (3000);
    };

    std::thread instanceThread ([&]
    {
        while (! askedForText)
            std::this_thread::yield();

        instance->parameter->sendValueChangedMessageToListeners (0.7f);
        forwarded = true;
        changeForwarded.signal();
    });

    const auto text = ProcessorAccess::getProxy (processor, 0, 0)->getText (0.25f, 100);
    const bool forwardedWhileAsked = forwarded.load();
    instanceThread.join();
    instance->parameter->whileAskedForText = nullptr;

    EXPECT_TRUE (forwardedWhileAsked) << "the instance's thread waited for the text to be made";
    EXPECT_EQ (text, "slow 0.25");

    const auto changes = hostView.valueChanges();
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].index, hostIndexOf (0, 0));
    EXPECT_FLOAT_EQ (changes[0].value, 0.7f);

    processor.removeListener (&hostView);
}

// A latency change reported from the hosted instance's own thread updates the total on the
// message thread and tells the editor.
TEST (Notifications, LatencyChangeFromTheInstancesThreadIsTakenUp)
{
    VantrelProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto* format = new testsupport::FakePluginFormat();
    processor.formatManager.addFormat (format);
    processor.loadPlugin (format->describe(), Stereo, {}, {}, true);
    ASSERT_EQ (processor.slotCount, 1);
    testsupport::pumpMessagesFor (50); // the load's own change messages

    testsupport::ChangeRecorder changes (processor);
    testsupport::ProcessorEvents hostView;
    processor.addListener (&hostView);

    std::thread instanceThread ([&] { processor.getInstance (0)->setLatencySamples (480); });
    instanceThread.join();

    EXPECT_EQ (processor.totalLatency.load(), 0) << "taken up on the message thread";
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return processor.totalLatency.load() == 480 && changes.messages > 0; }));
    EXPECT_EQ (processor.getLatencySamples(), 480);
    EXPECT_EQ (hostView.latencyChanges.load(), 1);

    processor.removeListener (&hostView);
}

// The fixture's latency set through its proxy while audio runs reaches the processor's report.
TEST (Notifications, FixtureLatencySetThroughItsProxyIsReported)
{
    FixtureRig rig ("Mono", DualMono);
    ASSERT_EQ (rig.processor.slotCount, 2);

    rig.proxy (1, fixture::latencyIndex).setValue (fixture::latencyToNormalised (200));
    rig.processBlock();

    EXPECT_TRUE (testsupport::pumpUntil ([&] { return rig.processor.totalLatency.load() == 200; }))
        << "total latency " << rig.processor.totalLatency.load();
    EXPECT_EQ (rig.processor.getLatencySamples(), 200);
    EXPECT_EQ (ProcessorAccess::alignDelay (rig.processor)[0].load(), 200);
    EXPECT_EQ (ProcessorAccess::alignDelay (rig.processor)[1].load(), 0);
}

//==============================================================================
// Announcement of new names: not within 1 s of a restore; then once audio has run since the
// restore, or after 10 s without audio.
TEST (NameAnnouncement, HostIsSettledOnlyWhenItHadTimeAndAudioSinceTheRestore)
{
    struct Case
    {
        const char* what;
        juce::uint32 restoredAgo;
        int processedAfterRestore; // milliseconds after the restore; none when negative
        bool settled;
    };

    const Case cases[] = {
        { "just restored, audio since",            200,   100, false },
        { "restored 0.6 s ago, audio since",       600,   100, false },
        { "restored 1.2 s ago, audio since",       1200,  100, true },
        { "restored 1.2 s ago, audio before",      1200,  -1,  false },
        { "restored 1.2 s ago, audio at that ms",  1200,  0,   false },
        { "restored 9 s ago, no audio",            9000,  -1,  false },
        { "restored 10.5 s ago, no audio",         10500, -1,  true },
        { "restored 30 s ago, audio since",        30000, 20000, true },
    };

    VantrelProcessor processor;
    processor.stopTimer();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        const juce::uint32 restoredAt = now - c.restoredAgo;
        ProcessorAccess::stateSetTime (processor) = restoredAt;
        ProcessorAccess::lastProcessTime (processor) = c.processedAfterRestore >= 0 ? restoredAt + (juce::uint32) c.processedAfterRestore
                                                                 : restoredAt - 500;
        EXPECT_EQ (ProcessorAccess::isHostSettled (processor), c.settled);
    }

    // Without any restore: settled once the counter is past 10 s, or past 1 s with audio.
    ProcessorAccess::stateSetTime (processor) = 0;
    ProcessorAccess::lastProcessTime (processor) = 0;
    EXPECT_EQ (ProcessorAccess::isHostSettled (processor), juce::Time::getMillisecondCounter() > 10000);
    ProcessorAccess::lastProcessTime (processor) = juce::Time::getMillisecondCounter();
    EXPECT_EQ (ProcessorAccess::isHostSettled (processor), juce::Time::getMillisecondCounter() > 1000);
}

// The timer announces pending names once, as a change of parameter information, when settled.
TEST (NameAnnouncement, TimerAnnouncesPendingNamesOnceWhenSettled)
{
    VantrelProcessor processor;
    testsupport::ProcessorEvents hostView;
    processor.addListener (&hostView);

    ProcessorAccess::stateSetTime (processor) = juce::Time::getMillisecondCounter();
    ProcessorAccess::namesPending (processor) = true;
    testsupport::pumpMessagesFor (400);
    EXPECT_TRUE (ProcessorAccess::namesPending (processor).load()) << "announced within 1 s of a restore";
    EXPECT_EQ (hostView.parameterInfoChanges.load(), 0);

    // A restore long ago with audio since: the next tick announces.
    ProcessorAccess::stateSetTime (processor) = juce::Time::getMillisecondCounter() - 5000;
    ProcessorAccess::lastProcessTime (processor) = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::namesPending (processor).load(); }, 2000));
    EXPECT_EQ (hostView.parameterInfoChanges.load(), 1);

    testsupport::pumpMessagesFor (300);
    EXPECT_EQ (hostView.parameterInfoChanges.load(), 1) << "announced more than once";

    processor.removeListener (&hostView);
}

// Loading through an in-process format whose creation results the test hands over itself: late
// and out-of-order results, results without an error text, results for a processor that has
// gone, and instances that show when they get state and when they are deleted.
#include "processor/LoadingErrors.h"
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/FakePluginFormat.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::ProcessorAccess;

namespace
{
    using testsupport::FakeInstanceProbe;
    using testsupport::FakePluginFormat;
    using testsupport::FakePluginInstance;

    /** A processor with a fake format that holds its creation results for the test. */
    struct FakeRig
    {
        FakeRig()
        {
            format = new FakePluginFormat();
            format->holdResults = true;
            requests = format->requests;
            processor->formatManager.addFormat (format);
            processor->prepareToPlay (44100.0, 512);
        }

        void loadAsync (HostingMode mode, const juce::MemoryBlock& state0 = {}, const juce::MemoryBlock& state1 = {})
        {
            const auto before = requests->held.size();
            processor->loadPlugin (format->describe(), mode, state0, state1, false);
            EXPECT_TRUE (testsupport::pumpUntil ([&] { return requests->held.size() > before; }))
                << "the format was never asked";
        }

        /** A new fake instance and the probe that watches it. */
        static std::pair<std::unique_ptr<juce::AudioPluginInstance>, std::shared_ptr<FakeInstanceProbe>> makeInstance()
        {
            auto probe = std::make_shared<FakeInstanceProbe>();
            return { std::make_unique<FakePluginInstance> (probe, 4), probe };
        }

        std::unique_ptr<VantrelProcessor> processor = std::make_unique<VantrelProcessor>();
        FakePluginFormat* format = nullptr; // owned by the processor's format manager
        std::shared_ptr<FakePluginFormat::Requests> requests;
    };
}

// Results of a load that a newer load has superseded are deleted on arrival and change nothing;
// the newer load's result goes live whichever arrives first.
TEST (StaleCreations, ResultsOfASupersededLoadAreDeletedAndChangeNothing)
{
    struct Case
    {
        const char* what;
        bool newerFirst;
        bool staleIsFailure;
    };

    const Case cases[] = {
        { "stale instance, then the current one", false, false },
        { "current instance, then the stale one", true,  false },
        { "stale failure, then the current one",  false, true },
        { "current instance, then a stale failure", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeRig rig;
        rig.loadAsync (Stereo);
        rig.loadAsync (Stereo);
        ASSERT_EQ (rig.requests->held.size(), 2u);

        auto stale = FakeRig::makeInstance();
        auto current = FakeRig::makeInstance();
        auto* currentInstance = current.first.get();
        const auto staleProbe = stale.second, currentProbe = current.second;

        auto deliverStale = [&]
        {
            if (c.staleIsFailure)
                rig.requests->deliver (0, nullptr, "stale error");
            else
                rig.requests->deliver (0, std::move (stale.first));
        };

        if (c.newerFirst)
        {
            rig.requests->deliver (1, std::move (current.first));
            deliverStale();
        }
        else
        {
            deliverStale();
            EXPECT_EQ (rig.processor->slotCount, 0);
            EXPECT_EQ (rig.processor->getStatusText(), "Loading...");
            rig.requests->deliver (1, std::move (current.first));
        }

        if (! c.staleIsFailure)
        {
            EXPECT_TRUE (staleProbe->destroyed) << "the stale instance was kept";
        }

        EXPECT_FALSE (currentProbe->destroyed);
        ASSERT_EQ (rig.processor->slotCount, 1);
        EXPECT_EQ (rig.processor->getInstance (0), currentInstance);
        EXPECT_EQ (rig.processor->getStatusText(), "");
        EXPECT_FALSE (ProcessorAccess::loading (*rig.processor));
    }
}

// A Dual-mono load that is superseded after its first instance arrived deletes that instance at
// once; the newer load asks afresh.
TEST (StaleCreations, InstancesOfAnUnfinishedDualMonoLoadGoWithIt)
{
    FakeRig rig;
    rig.loadAsync (DualMono);

    auto [first, firstProbe] = FakeRig::makeInstance();
    rig.requests->deliver (0, std::move (first));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return rig.requests->held.size() == 2; })) << "no second request";
    EXPECT_FALSE (firstProbe->destroyed);

    rig.loadAsync (Stereo);
    EXPECT_TRUE (firstProbe->destroyed);

    auto [late, lateProbe] = FakeRig::makeInstance();
    rig.requests->deliver (1, std::move (late));
    EXPECT_TRUE (lateProbe->destroyed);
    EXPECT_EQ (rig.processor->slotCount, 0);

    auto [current, currentProbe] = FakeRig::makeInstance();
    rig.requests->deliver (2, std::move (current));
    EXPECT_EQ (rig.processor->slotCount, 1);
    EXPECT_FALSE (currentProbe->destroyed);
}

// An unload while a load waits: the late instance is deleted and the status stays empty.
TEST (StaleCreations, UnloadWhileALoadWaitsDeletesTheLateInstance)
{
    FakeRig rig;
    rig.loadAsync (Stereo);
    rig.processor->unloadPlugin();

    auto [late, lateProbe] = FakeRig::makeInstance();
    rig.requests->deliver (0, std::move (late));

    EXPECT_TRUE (lateProbe->destroyed);
    EXPECT_EQ (rig.processor->slotCount, 0);
    EXPECT_EQ (rig.processor->getStatusText(), "");
    EXPECT_FALSE (rig.processor->pluginSet);
}

// What the editor relies on: two synchronous messages per exchange; during the first no
// instance is visible while the old one still exists and the new one is already prepared;
// during the second the new one is live, with its latency and its proxies, and the old one has
// been released and deleted.
TEST (Exchange, ListenersSeeNoInstanceDuringTheFirstMessageAndTheNewSetDuringTheSecond)
{
    struct Seen
    {
        bool swapping;
        juce::AudioPluginInstance* visible0;
        juce::AudioPluginInstance* visible1;
        bool oldDestroyed;
        int oldReleases;
        int newPreparations;
        int latency;
        bool proxyBound;
    };

    FakeRig rig;
    rig.loadAsync (Stereo);
    auto first = FakeRig::makeInstance();
    auto* firstInstance = first.first.get();
    rig.requests->deliver (0, std::move (first.first));
    ASSERT_EQ (rig.processor->getInstance (0), firstInstance);
    testsupport::pumpMessagesFor (50);

    // What each message finds, taken inside its callback.
    auto& processor = *rig.processor;
    std::shared_ptr<FakeInstanceProbe> oldProbe = first.second, newProbe;
    std::vector<Seen> seen;
    const testsupport::ChangeRecorder recorder (processor, [&]
    {
        seen.push_back ({ processor.swapping.load(), processor.getInstance (0), processor.getInstance (1),
                          oldProbe != nullptr && oldProbe->destroyed, oldProbe != nullptr ? oldProbe->releaseCalls.load() : 0,
                          newProbe != nullptr ? newProbe->prepareCalls.load() : 0, processor.totalLatency.load(),
                          ProcessorAccess::getProxy (processor, 0, 0)->isBound() });
    });

    // A new set replaces the old one.
    rig.loadAsync (Stereo);
    auto second = FakeRig::makeInstance();
    auto* secondInstance = second.first.get();
    second.first->setLatencySamples (77);
    newProbe = second.second;
    seen.clear();
    rig.requests->deliver (1, std::move (second.first));

    ASSERT_EQ (seen.size(), 2u) << "an exchange sends exactly two synchronous messages";
    const auto& during = seen[0];
    EXPECT_TRUE (during.swapping);
    EXPECT_EQ (during.visible0, nullptr);
    EXPECT_EQ (during.visible1, nullptr);
    EXPECT_FALSE (during.oldDestroyed);
    EXPECT_GE (during.newPreparations, 1) << "the new instance is prepared before the exchange";

    const auto& after = seen[1];
    EXPECT_FALSE (after.swapping);
    EXPECT_EQ (after.visible0, secondInstance);
    EXPECT_TRUE (after.oldDestroyed);
    EXPECT_GT (after.oldReleases, during.oldReleases) << "not released before it was deleted";
    EXPECT_EQ (after.latency, 77);
    EXPECT_TRUE (after.proxyBound);

    // An empty set takes it out: the same two messages, nothing live afterwards.
    oldProbe = newProbe;
    newProbe = nullptr;
    seen.clear();
    rig.processor->unloadPlugin();

    ASSERT_EQ (seen.size(), 2u);
    EXPECT_TRUE (seen[0].swapping);
    EXPECT_FALSE (seen[0].oldDestroyed);
    EXPECT_FALSE (seen[1].swapping);
    EXPECT_EQ (seen[1].visible0, nullptr);
    EXPECT_TRUE (seen[1].oldDestroyed);
    EXPECT_GT (seen[1].oldReleases, seen[0].oldReleases);
    EXPECT_EQ (seen[1].latency, 0);
    EXPECT_FALSE (seen[1].proxyBound);
    EXPECT_EQ (rig.processor->slotCount, 0);
}

TEST (Exchange, SettingTheSameStatusTextAgainStillSendsAChangeMessage)
{
    VantrelProcessor processor;
    testsupport::ChangeRecorder changes (processor);

    ProcessorAccess::setStatusText (processor, "some text");
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return changes.messages == 1; }));
    ProcessorAccess::setStatusText (processor, "some text");
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return changes.messages == 2; }));
    EXPECT_EQ (processor.getStatusText(), "some text");
}

TEST (FailedCreations, AnEmptyErrorTextReadsCouldNotBeLoaded)
{
    struct Case
    {
        const char* error;
        const char* status;
    };

    const auto fakeCouldNotBeLoaded = juce::String ("Fake Plugin ") + loadingerrors::couldNotBeLoaded;

    for (const auto& c : { Case { "", fakeCouldNotBeLoaded.toRawUTF8() },
                           Case { "went wrong", "Fake Plugin went wrong" } })
    {
        SCOPED_TRACE (c.error);
        FakeRig rig;
        rig.loadAsync (Stereo);
        rig.requests->deliver (0, nullptr, c.error);

        EXPECT_EQ (rig.processor->getStatusText(), c.status);
        EXPECT_EQ (rig.processor->slotCount, 0);
        EXPECT_FALSE (ProcessorAccess::loading (*rig.processor));
        EXPECT_TRUE (rig.processor->pluginSet);
        EXPECT_EQ (ProcessorAccess::pending (*rig.processor).error, c.error[0] == 0 ? loadingerrors::couldNotBeLoaded : c.error);
    }
}

// A creation result that arrives after its processor has gone deletes the instance it brings;
// deleting a processor deletes the instances it hosts.
TEST (FailedCreations, ResultForADeletedProcessorDeletesTheInstance)
{
    FakeRig rig;
    rig.loadAsync (Stereo);

    auto [hosted, hostedProbe] = FakeRig::makeInstance();
    rig.requests->deliver (0, std::move (hosted));
    ASSERT_EQ (rig.processor->slotCount, 1);

    rig.loadAsync (DualMono);
    rig.processor.reset();
    EXPECT_TRUE (hostedProbe->destroyed) << "the processor did not delete its hosted instance";

    auto [late, lateProbe] = FakeRig::makeInstance();
    rig.requests->deliver (1, std::move (late));
    EXPECT_TRUE (lateProbe->destroyed);
}

// Only non-empty state blocks are given to the instances, each to its own.
TEST (StateBlocks, EmptyBlocksAreNotPassed)
{
    const char bytes[] = { 1, 2, 3 };
    const juce::MemoryBlock block (bytes, sizeof (bytes));

    struct Case
    {
        HostingMode mode;
        juce::MemoryBlock state0, state1;
        int calls0, calls1;
    };

    const Case cases[] = {
        { Stereo,   {},    block, 0, 0 },
        { Stereo,   block, {},    1, 0 },
        { DualMono, block, {},    1, 0 },
        { DualMono, {},    block, 0, 1 },
        { DualMono, {},    {},    0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode == Stereo ? "Stereo " : "Dual mono ") + juce::String (c.calls0) + juce::String (c.calls1));
        FakeRig rig;
        rig.format->holdResults = false;

        std::shared_ptr<FakeInstanceProbe> probes[2] = { std::make_shared<FakeInstanceProbe>(), std::make_shared<FakeInstanceProbe>() };
        int made = 0;
        rig.format->factory = [&] (const juce::PluginDescription&, juce::String&)
        {
            return std::make_unique<FakePluginInstance> (probes[made++ % 2], 4);
        };

        rig.processor->loadPlugin (rig.format->describe(), c.mode, c.state0, c.state1, true);
        ASSERT_EQ (rig.processor->slotCount, c.mode == Stereo ? 1 : 2);

        EXPECT_EQ (probes[0]->stateCalls.load(), c.calls0);
        EXPECT_EQ (probes[1]->stateCalls.load(), c.calls1);

        for (const auto& probe : probes)
        {
            if (probe->stateCalls > 0)
            {
                EXPECT_EQ (probe->lastState, block);
            }
        }
    }
}

// A format that needs the message thread free during creation is asked asynchronously, even
// for a synchronous load.
TEST (StateBlocks, SynchronousLoadOfAFormatThatNeedsTheMessageThreadRunsLater)
{
    FakeRig rig;
    rig.format->holdResults = false;
    rig.format->needsUnblockedMessageThread = true;

    rig.processor->loadPlugin (rig.format->describe(), Stereo, {}, {}, true);
    EXPECT_TRUE (ProcessorAccess::loading (*rig.processor));
    EXPECT_EQ (rig.processor->slotCount, 0);

    EXPECT_TRUE (testsupport::pumpUntil ([&] { return rig.processor->slotCount == 1; }));
    EXPECT_FALSE (ProcessorAccess::loading (*rig.processor));
}

//==============================================================================
namespace
{
    /** Says yes to every layout and keeps its own: mono in, mono out. */
    struct LayoutIgnoringInstance : FakePluginInstance
    {
        LayoutIgnoringInstance()
            : FakePluginInstance (nullptr, 1,
                                  busesOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()),
                                  [] (const BusesLayout&) { return true; }) {}

        bool applyBusLayouts (const BusesLayout&) override { return true; }
    };
}

// The layouts offered and the one the instance ends with: extra buses disabled first, left as
// they were when the instance refuses that, and a refusal when the buses it keeps are too small.
TEST (Layouts, ExtraBusesAreKeptOnlyWhenTheInstanceInsists)
{
    using Set = juce::AudioChannelSet;

    auto sidechainBuses = FakePluginInstance::stereoBuses().withInput ("Sidechain", Set::stereo());
    auto needsSidechain = [] (const juce::AudioProcessor::BusesLayout& layout)
    {
        return layout.getMainInputChannelSet() == Set::stereo() && layout.getMainOutputChannelSet() == Set::stereo()
            && layout.inputBuses.size() == 2 && layout.inputBuses[1] == Set::stereo();
    };
    auto takesAnySidechain = [] (const juce::AudioProcessor::BusesLayout& layout)
    {
        return layout.getMainInputChannelSet() == Set::stereo() && layout.getMainOutputChannelSet() == Set::stereo();
    };

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::AudioPluginInstance>()> make;
        HostingMode mode;
        bool loads;
        bool sidechainEnabled;
        juce::String status;
    };

    const Case cases[] = {
        { "side chain may be disabled",
          [&] { return std::make_unique<FakePluginInstance> (nullptr, 1, sidechainBuses, takesAnySidechain); },
          Stereo, true, false, "" },
        { "side chain must stay",
          [&] { return std::make_unique<FakePluginInstance> (nullptr, 1, sidechainBuses, needsSidechain); },
          Stereo, true, true, "" },
        { "side chain must stay, Dual mono",
          [&] { return std::make_unique<FakePluginInstance> (nullptr, 1, sidechainBuses, needsSidechain); },
          DualMono, true, true, "" },
        { "layout accepted but left mono",
          [] { return std::make_unique<LayoutIgnoringInstance>(); },
          Stereo, false, false, juce::String ("Fake Plugin ") + loadingerrors::noUsableInputAndOutput },
        { "no buses at all",
          [] { return std::make_unique<FakePluginInstance> (nullptr, 1, FakePluginInstance::noBuses()); },
          DualMono, false, false, juce::String ("Fake Plugin ") + loadingerrors::noMonoOrStereoLayout },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeRig rig;
        rig.format->holdResults = false;
        rig.format->factory = [&] (const juce::PluginDescription&, juce::String&) { return c.make(); };

        rig.processor->loadPlugin (rig.format->describe(), c.mode, {}, {}, true);
        EXPECT_EQ (rig.processor->getStatusText(), c.status);
        ASSERT_EQ (rig.processor->slotCount, c.loads ? (c.mode == Stereo ? 1 : 2) : 0);

        for (int s = 0; s < rig.processor->slotCount; ++s)
        {
            auto* instance = rig.processor->getInstance (s);
            EXPECT_EQ (instance->getBus (true, 1)->isEnabled(), c.sidechainEnabled);
            EXPECT_EQ (ProcessorAccess::slots (*rig.processor)[(size_t) s].numIns, 2);
            EXPECT_EQ (ProcessorAccess::slots (*rig.processor)[(size_t) s].numOuts, 2);
        }
    }
}

// Switching between Stereo and Dual mono with a real plug-in hosted and with none, failed
// reloads, and taking the plug-in out.
#include "fixtures/FixtureParameters.h"
#include "processor/LoadingErrors.h"
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/FixturePlugins.h"
#include "support/FixtureStates.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::ProcessorAccess;
using testsupport::fixtureDescription;
using testsupport::fixtureStateWithTag;
using testsupport::fixtureTag;

namespace
{
    // Drives a VantrelProcessor through mode changes and unloads and checks what survives: which
    // state ends up in which slot, what the status text says and how many change messages go out.
    // The usual path is a loadPlugin call that finishes before it returns, then setMode, then
    // waitForLoad, which pumps messages until the reload is over. States are told apart by a tag
    // kept inside the fixture plug-in and read back through liveTag. Tests that count messages
    // pump briefly before creating their ChangeRecorder, so that leftovers of earlier calls are
    // not counted.
    bool waitForLoad (VantrelProcessor& p)
    {
        // True means that loading has ended, not that it worked: a reload that fails ends it as
        // well, so callers look at slotCount next.
        return testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (p); }, 10000);
    }

    // An empty slot yields "(none)", so a missing instance shows up as a readable mismatch instead
    // of a null access.
    juce::String liveTag (VantrelProcessor& p, int slot)
    {
        auto* instance = p.getInstance (slot);
        return instance != nullptr ? fixtureTag (*instance) : juce::String ("(none)");
    }

    // Each is the tail of a status text: the plug-in's name and a space come before it. The first
    // is expected when Stereo fails, the second when Dual mono fails.
    const juce::String stereoLayoutError = loadingerrors::noStereoLayout;
    const juce::String monoLayoutError = loadingerrors::noMonoOrStereoLayout;
}

TEST (ModeSwitch, StereoToDualMonoGivesBothInstancesTheStereoInstancesState)
{
    VantrelProcessor p;
    // The arguments after the mode are the states for slot 0 and slot 1. The final true completes
    // the load inside the call, which is why slotCount can be asserted without pumping.
    p.loadPlugin (fixtureDescription ("Stereo"), Stereo, fixtureStateWithTag ("loaded"), {}, true);
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();

    // What the instance holds now, not the block it was loaded with, is carried over.
    testsupport::setFixtureTag (*p.getInstance (0), "live");
    // Kept for comparing addresses before the exchange; afterwards it may dangle and must not be
    // dereferenced.
    auto* before = p.getInstance (0);

    p.setMode (DualMono);

    // Nothing has been pumped since setMode, so these checks see the state in between: the
    // requested mode is already Dual mono while one instance is still hosted. Pumping above this
    // point could let the reload finish and break them.
    EXPECT_EQ (p.mode, DualMono);
    EXPECT_TRUE (ProcessorAccess::loading (p));
    EXPECT_EQ (p.getStatusText(), "Loading...");
    EXPECT_EQ (p.slotCount, 1);
    EXPECT_EQ (p.getInstance (0), before) << "the old instance runs until the exchange";

    ASSERT_TRUE (waitForLoad (p));
    ASSERT_EQ (p.slotCount, 2) << p.getStatusText();
    EXPECT_EQ (ProcessorAccess::activeMode (p), DualMono);
    EXPECT_EQ (liveTag (p, 0), "live");
    EXPECT_EQ (liveTag (p, 1), "live");
    EXPECT_EQ (p.getStatusText(), "");
    EXPECT_EQ (ProcessorAccess::pending (p).states[0].getSize(), 0u) << "a successful load keeps no blocks";
}

TEST (ModeSwitch, DualMonoToStereoTakesTheMidInstancesStateAndLosesTheSide)
{
    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Stereo"), DualMono, fixtureStateWithTag ("mid"), fixtureStateWithTag ("side"), true);
    ASSERT_EQ (p.slotCount, 2) << p.getStatusText();

    p.setMode (Stereo);
    ASSERT_TRUE (waitForLoad (p));
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();
    EXPECT_EQ (liveTag (p, 0), "mid");

    // Going back proves the loss: the single instance's state now fills both slots. Had the Side
    // state been kept anywhere, slot 1 would read "side".
    p.setMode (DualMono);
    ASSERT_TRUE (waitForLoad (p));
    ASSERT_EQ (p.slotCount, 2) << p.getStatusText();
    EXPECT_EQ (liveTag (p, 0), "mid");
    EXPECT_EQ (liveTag (p, 1), "mid");
}

TEST (ModeSwitch, SwitchingWhileALoadIsCreatingUsesTheBlocksGivenToThatLoad)
{
    VantrelProcessor p;
    const auto description = fixtureDescription ("Stereo");
    p.loadPlugin (description, Stereo, fixtureStateWithTag ("live"), {}, true);
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();

    // The three tags name the possible sources. "live" in a slot would mean that the running
    // instance had been asked for its state; "saved-0" and "saved-1" mean that the unfinished
    // load's blocks were passed on, including the second one, which Stereo itself has no slot for.
    p.loadPlugin (description, Stereo, fixtureStateWithTag ("saved-0"), fixtureStateWithTag ("saved-1"), false);
    ASSERT_TRUE (ProcessorAccess::loading (p));

    p.setMode (DualMono); // before the first load's instance has arrived

    ASSERT_TRUE (waitForLoad (p));
    testsupport::pumpMessagesFor (50); // the first load's late instance arrives and is dropped
    // Checked after the extra pumping on purpose: had the late Stereo instance been accepted, one
    // slot would be live instead of two.
    ASSERT_EQ (p.slotCount, 2) << p.getStatusText();
    EXPECT_EQ (p.mode, DualMono);
    EXPECT_EQ (liveTag (p, 0), "saved-0");
    EXPECT_EQ (liveTag (p, 1), "saved-1");
}

TEST (ModeSwitch, TheCurrentModeDoesNothing)
{
    for (const bool withPlugin : { true, false })
    {
        for (const auto current : { Stereo, DualMono })
        {
            SCOPED_TRACE (juce::String (withPlugin ? "with" : "without") + " a plug-in, mode " + juce::String ((int) current));
            VantrelProcessor p;

            if (withPlugin)
            {
                p.loadPlugin (fixtureDescription ("Stereo"), current, {}, {}, true);
                ASSERT_EQ (p.slotCount, current == DualMono ? 2 : 1) << p.getStatusText();
            }
            else if (current == DualMono)
            {
                // A new processor starts in Stereo, so just this case needs a switch. It leaves a
                // message pending, which the pump below delivers before counting begins.
                p.setMode (DualMono);
            }

            // Null when no plug-in is hosted, in which case the later comparison demands that it
            // is still null.
            auto* before = p.getInstance (0);
            const int generation = ProcessorAccess::loadGeneration (p);
            testsupport::pumpMessagesFor (20); // deliver what earlier calls left pending
            testsupport::ChangeRecorder changes (p);

            p.setMode (current);
            // A mode change announces itself asynchronously, so a count of zero proves nothing
            // until messages have been pumped.
            testsupport::pumpMessagesFor (50);

            EXPECT_EQ (changes.messages, 0);
            EXPECT_EQ (ProcessorAccess::loadGeneration (p), generation) << "no reload";
            EXPECT_FALSE (ProcessorAccess::loading (p));
            EXPECT_EQ (p.getInstance (0), before);
            EXPECT_EQ (p.mode, current);
        }
    }
}

TEST (ModeSwitch, WithoutAPluginOnlyTheModeChangesWithOneAsynchronousMessage)
{
    VantrelProcessor p;

    // Dual mono has to come first: the processor starts in Stereo, and a switch to the current
    // mode sends nothing.
    for (const auto target : { DualMono, Stereo })
    {
        SCOPED_TRACE ((int) target);
        const int generation = ProcessorAccess::loadGeneration (p);
        testsupport::pumpMessagesFor (20); // deliver what earlier calls left pending
        testsupport::ChangeRecorder changes (p);

        p.setMode (target);
        EXPECT_EQ (p.mode, target);
        EXPECT_EQ (changes.messages, 0) << "no synchronous message";

        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (changes.messages, 1);
        EXPECT_EQ (ProcessorAccess::loadGeneration (p), generation);
        EXPECT_FALSE (p.pluginSet);
        EXPECT_FALSE (ProcessorAccess::loading (p));
        EXPECT_EQ (p.slotCount, 0);
        EXPECT_EQ (p.getStatusText(), "");
    }
}

// A reload that fails leaves nothing hosted and the new mode set; the blocks it was given stay,
// so switching to a mode the plug-in supports brings the state back.
TEST (ModeSwitch, FailedReloadsLeaveNothingHostedAndTheNewMode)
{
    const auto mono = fixtureDescription ("Mono");

    {
        SCOPED_TRACE ("mono plug-in, Dual mono to Stereo and back");
        VantrelProcessor p;
        p.loadPlugin (mono, DualMono, fixtureStateWithTag ("mid", "Mono"), fixtureStateWithTag ("side", "Mono"), true);
        ASSERT_EQ (p.slotCount, 2) << p.getStatusText();

        p.setMode (Stereo);
        ASSERT_TRUE (waitForLoad (p));
        EXPECT_EQ (p.slotCount, 0) << "the Dual-mono set is taken out too";
        EXPECT_EQ (p.mode, Stereo);
        EXPECT_TRUE (p.pluginSet);
        EXPECT_EQ (p.getStatusText(), ProcessorAccess::currentDescription (p).name + " " + stereoLayoutError);
        EXPECT_EQ (p.getHostedPluginName(), mono.name);

        // With nothing hosted there is no instance to read, so the blocks of the failed reload are
        // used. "side" was already lost at the switch to Stereo, which took slot 0's state.
        p.setMode (DualMono);
        ASSERT_TRUE (waitForLoad (p));
        ASSERT_EQ (p.slotCount, 2) << p.getStatusText();
        EXPECT_EQ (liveTag (p, 0), "mid");
        EXPECT_EQ (liveTag (p, 1), "mid") << "the failed Stereo reload was given the Mid state for both";
        EXPECT_EQ (p.getStatusText(), "");
    }

    {
        SCOPED_TRACE ("mono plug-in that failed in Stereo, then Dual mono");
        VantrelProcessor p;
        // Here the first load fails, not a switch, so no live state has replaced the blocks and
        // slot 1 can still get its own.
        p.loadPlugin (mono, Stereo, fixtureStateWithTag ("first", "Mono"), fixtureStateWithTag ("second", "Mono"), true);
        ASSERT_EQ (p.slotCount, 0);
        EXPECT_EQ (p.getStatusText(), mono.name + " " + stereoLayoutError);

        p.setMode (DualMono);
        ASSERT_TRUE (waitForLoad (p));
        ASSERT_EQ (p.slotCount, 2) << p.getStatusText();
        EXPECT_EQ (liveTag (p, 0), "first");
        EXPECT_EQ (liveTag (p, 1), "second");
    }

    {
        SCOPED_TRACE ("surround plug-in fails in both modes");
        const auto surround = fixtureDescription ("Surround");
        const auto block = fixtureStateWithTag ("surround", "Surround");
        VantrelProcessor p;
        p.loadPlugin (surround, Stereo, block, {}, true);
        ASSERT_EQ (p.slotCount, 0);
        EXPECT_EQ (p.getStatusText(), surround.name + " " + stereoLayoutError);

        p.setMode (DualMono);
        ASSERT_TRUE (waitForLoad (p));
        EXPECT_EQ (p.slotCount, 0);
        EXPECT_EQ (p.mode, DualMono);
        EXPECT_TRUE (p.pluginSet);
        EXPECT_EQ (p.getStatusText(), surround.name + " " + monoLayoutError);
        EXPECT_EQ (ProcessorAccess::pending (p).states[0], block) << "the blocks survive the failed retry";
    }
}

TEST (Unload, LeavesTheDryPathAndDefaultNamesWithTwoSynchronousAndOneAsynchronousMessage)
{
    constexpr int blockSize = 256;
    VantrelProcessor p;
    p.prepareToPlay (44100.0, blockSize);
    p.loadPlugin (fixtureDescription ("Stereo"), DualMono, {}, {}, true);
    ASSERT_EQ (p.slotCount, 2) << p.getStatusText();

    // The channels differ in level and frequency, so swapped or mixed channels would show up as a
    // difference.
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        input.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
        input.setSample (1, i, 0.3f * std::cos ((float) i * 0.11f));
    }

    juce::MidiBuffer midi;
    // Processing is in place, so each call starts from a fresh copy of the input. The result is
    // the largest deviation from the scaled input: a sample of 0.5 that passes dry when a gain of
    // 0.5 is expected comes out 0.25 off, far above the limit used below. Samples are compared at
    // the same position, so any delay would count as an error too.
    auto worstDifference = [&] (float expectedGain)
    {
        buffer.makeCopyOf (input);
        p.processBlock (buffer, midi);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expectedGain * input.getSample (ch, i)));
        return worst;
    };

    // Half gain in both hosted instances, so the hosted path is told from the dry one.
    for (int slot = 0; slot < 2; ++slot)
        ProcessorAccess::getProxy (p, slot, fixture::gainIndex)->setValue (fixture::gainToNormalised (0.5f));
    // These results are dropped: 4 x 256 = 1024 samples, about 23 ms at 44.1 kHz, pass before the
    // output is judged, which keeps a transition to the new gain out of the measurement.
    for (int i = 0; i < 4; ++i)
        worstDifference (0.5f);
    ASSERT_LT (worstDifference (0.5f), 1.0e-5f) << "the hosted plug-in should halve the signal";

    testsupport::pumpMessagesFor (20); // deliver what earlier calls left pending
    testsupport::ChangeRecorder changes (p);
    p.unloadPlugin();

    // Read before any pumping, so the entries belong to the two synchronous messages: swapping is
    // on at the first and off at the second, and the instance is already gone at both. The third
    // message arrives with the pump.
    EXPECT_EQ (changes.swappingSeen, (std::vector<bool> { true, false }));
    EXPECT_EQ (changes.instanceSeen, (std::vector<bool> { false, false }));
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (changes.messages, 3);

    EXPECT_FALSE (p.pluginSet);
    EXPECT_FALSE (ProcessorAccess::loading (p));
    EXPECT_EQ (p.slotCount, 0);
    EXPECT_EQ (p.mode, DualMono) << "the mode stays";
    EXPECT_EQ (p.getStatusText(), "");
    EXPECT_EQ (p.getHostedPluginName(), "");
    // No warm-up blocks this time: the very first block after the unload must already be dry.
    EXPECT_LT (worstDifference (1.0f), 1.0e-6f) << "the dry path";

    for (int slot = 0; slot < 2; ++slot)
    {
        for (int i = 0; i < 128; ++i)
        {
            auto* proxy = ProcessorAccess::getProxy (p, slot, i);
            ASSERT_FALSE (proxy->isBound());
            // Indices count from 0 and names from 1, so slot 1 ends with "Side 128" at index 127.
            ASSERT_EQ (proxy->getName (100), (slot == 0 ? "Mid " : "Side ") + juce::String (i + 1));
        }
    }

    // Nothing chosen afterwards: the document has no plug-in part.
    juce::MemoryBlock bytes;
    p.getStateInformation (bytes);
    auto doc = testsupport::fromStateBytes (bytes);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getNumChildElements(), 1);
}

TEST (Unload, WithNothingHostedStillSendsItsMessagesAndForgetsStoredNames)
{
    VantrelProcessor p;
    // The two names sit on the first proxy of slot 0 and the last of slot 1, so clearing must
    // reach both ends of the range.
    ProcessorAccess::getProxy (p, 0, 0)->setStoredName ("Mid: Drive");
    ProcessorAccess::getProxy (p, 1, 127)->setStoredName ("Side: Mix");

    testsupport::pumpMessagesFor (20); // deliver what earlier calls left pending
    testsupport::ChangeRecorder changes (p);
    p.unloadPlugin();
    EXPECT_EQ (changes.messages, 2);
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (changes.messages, 3);

    EXPECT_EQ (ProcessorAccess::getProxy (p, 0, 0)->getName (100), "Mid 1");
    EXPECT_EQ (ProcessorAccess::getProxy (p, 1, 127)->getName (100), "Side 128");
}

TEST (Unload, DuringAnAsynchronousLoadDropsTheLateInstance)
{
    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Stereo"), DualMono, {}, {}, false);
    ASSERT_TRUE (ProcessorAccess::loading (p));

    // Called without pumping after the load began, while its instances are still outstanding.
    p.unloadPlugin();
    // Long enough for a late instance to turn up; without this wait the checks could pass before
    // there was anything to drop.
    testsupport::pumpMessagesFor (200);

    EXPECT_EQ (p.slotCount, 0);
    EXPECT_FALSE (p.pluginSet);
    EXPECT_FALSE (ProcessorAccess::loading (p));
    EXPECT_EQ (p.getStatusText(), "");
    // A late instance must not be left waiting among the pending slots either, where slotCount
    // would not reveal it.
    EXPECT_EQ (ProcessorAccess::pending (p).newSlots[0].instance, nullptr);
}

// What a host's own threads wait for. The audio thread's automation of a bound proxy never waits
// for a slow text conversion of the hosted plug-in; with nothing hosted, preparing, releasing,
// saving and unbound proxy texts never wait for a busy message thread. Each check lets the other
// side finish on its own after a generous time, so that a failure shows as a failure, not a hang.
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/FixtureStates.h"
#include "support/MessagePump.h"
#include "support/FakePluginFormat.h"
#include "support/ProcessorAccess.h"
#include "support/TestInstances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

using testsupport::ProcessorAccess;

namespace
{
    constexpr int giveUpMs = 5000;

    /** A hosted parameter whose text conversion blocks until the test lets it go. */
    struct SlowTextParameter : juce::AudioProcessorParameterWithID
    {
        SlowTextParameter() : juce::AudioProcessorParameterWithID (juce::ParameterID { "slow", 1 }, "Slow") {}

        static juce::String textOf (float v) { return juce::String (v, 3) + " slow"; }

        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.0f; }
        float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }

        juce::String getText (float v, int) const override
        {
            entered.signal();
            timedOut = ! release.wait (giveUpMs);
            return textOf (v);
        }

        std::atomic<float> value { 0.0f };
        mutable juce::WaitableEvent entered, release;
        mutable std::atomic<bool> timedOut { false };
    };

    /** A fake instance with only that parameter, made live in slot 0 through the exchange, which
        binds the proxies. */
    SlowTextParameter* hostSlowTextInStereo (VantrelProcessor& p)
    {
        auto instance = std::make_unique<testsupport::FakePluginInstance> (nullptr, 0);
        auto* parameter = new SlowTextParameter();
        instance->addHostedParameter (std::unique_ptr<SlowTextParameter> (parameter));

        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        instances.push_back (std::move (instance));
        testsupport::hostInstances (p, Stereo, std::move (instances));
        return parameter;
    }
}

TEST (HostThreads, AudioThreadAutomationDoesNotWaitForASlowHostedText)
{
    VantrelProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto* slowParameter = hostSlowTextInStereo (p);

    auto* proxy = ProcessorAccess::getProxy (p, 0, 0);
    ASSERT_TRUE (proxy->isBound());

    std::atomic<double> setValueMs { -1.0 };

    // The audio thread automates the proxy while the message thread is inside the hosted text
    // conversion, and only then lets that conversion finish.
    std::thread audio ([&]
    {
        if (! slowParameter->entered.wait (giveUpMs))
            return;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        proxy->setValue (0.25f);
        setValueMs = juce::Time::getMillisecondCounterHiRes() - start;
        slowParameter->release.signal();
    });

    const auto text = proxy->getText (0.5f, 64); // on the message thread
    audio.join();

    EXPECT_FALSE (slowParameter->timedOut.load()) << "setValue waited for the hosted text conversion";
    EXPECT_GE (setValueMs.load(), 0.0);
    EXPECT_EQ (text, SlowTextParameter::textOf (0.5f));
    EXPECT_FLOAT_EQ (slowParameter->getValue(), 0.25f);
    std::cout << "setValue during the slow text conversion took " << setValueMs.load() << " ms\n";
}

// The message thread is kept busy (this test does not deliver messages) while a host thread
// prepares, saves, releases and asks unbound proxies for texts.
TEST (HostThreads, WithNothingHostedHostCallsDoNotWaitForTheMessageThread)
{
    VantrelProcessor p;
    juce::WaitableEvent done;
    juce::MemoryBlock saved;
    juce::String text;
    float value = -1.0f;

    std::thread host ([&]
    {
        p.prepareToPlay (48000.0, 256);
        p.getStateInformation (saved);
        text = ProcessorAccess::getProxy (p, 1, 5)->getText (0.5f, 64);
        value = ProcessorAccess::getProxy (p, 0, 0)->getValueForText ("1.5");
        p.releaseResources();
        p.prepareToPlay (44100.0, 512);
        done.signal();
    });

    const bool finishedWhileBusy = done.wait (giveUpMs);

    // Let a host thread that is waiting for the message thread finish before judging.
    if (! finishedWhileBusy)
        testsupport::pumpUntil ([&] { return done.wait (0); }, 20000);

    host.join();

    EXPECT_TRUE (finishedWhileBusy) << "a host call waited for the busy message thread";
    EXPECT_GT (saved.getSize(), 0u);
    EXPECT_EQ (text, "0.50");
    EXPECT_EQ (value, 1.0f) << "an unbound proxy keeps a number read from text to 0..1";
    EXPECT_EQ (ProcessorAccess::maxBlockSize (p), 512);
}

// Once a plug-in is hosted, the same calls hold the message thread, so they finish only once it
// delivers messages again; and when it is taken out they stop waiting for it.
TEST (HostThreads, WhileAPlugInIsHostedHostCallsHoldTheMessageThread)
{
    VantrelProcessor p;
    p.loadPlugin (juce::PluginDescription(), Stereo, {}, {}, true); // no format: a failed load, still chosen
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (p); }));
    ASSERT_TRUE (p.pluginSet);

    auto hostCallsFinish = [&p] (bool pumpMeanwhile)
    {
        juce::WaitableEvent done;
        std::thread host ([&]
        {
            p.prepareToPlay (48000.0, 256);
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            done.signal();
        });

        const bool finished = pumpMeanwhile ? testsupport::pumpUntil ([&] { return done.wait (0); }, giveUpMs)
                                            : done.wait (500);

        if (! finished)
            testsupport::pumpUntil ([&] { return done.wait (0); }, 20000);

        host.join();
        return finished;
    };

    EXPECT_FALSE (hostCallsFinish (false)) << "a chosen plug-in may become live meanwhile";
    EXPECT_TRUE (hostCallsFinish (true));

    p.unloadPlugin();
    EXPECT_TRUE (hostCallsFinish (false));
}

// A restore from a host thread loads its plug-in later, on the message thread. A save made
// meanwhile, from any host thread, must still carry the plug-in the project names: it waits for
// the posted restore instead of saving the state from before it.
TEST (HostThreads, SaveRightAfterARestoreFromAHostThreadKeepsTheRestoredPlugin)
{
    juce::PluginDescription ghost;
    ghost.name = "Ghost";
    ghost.pluginFormatName = "No such format";
    ghost.fileOrIdentifier = "/nowhere/Ghost.vst3";
    const auto state = testsupport::toStateBytes (*testsupport::makeVantrelDocument (1, ghost, {}, {}));

    VantrelProcessor p;
    juce::MemoryBlock saved;
    juce::WaitableEvent done;

    std::thread host ([&]
    {
        p.setStateInformation (state.getData(), (int) state.getSize());
        p.getStateInformation (saved);
        done.signal();
    });

    EXPECT_TRUE (testsupport::pumpUntil ([&] { return done.wait (0); }, giveUpMs));
    host.join();

    const auto document = testsupport::fromStateBytes (saved);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getIntAttribute ("mode"), 1);
    auto* plugin = document->getChildByName ("PLUGIN");
    ASSERT_NE (plugin, nullptr) << document->toString();
    EXPECT_EQ (plugin->getStringAttribute ("name"), "Ghost");
}

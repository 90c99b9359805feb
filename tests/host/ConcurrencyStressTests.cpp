// Loads, mode switches and unloads on the message thread while a host thread re-prepares with
// changing block sizes, saves the state and asks the proxies for texts, and an audio thread
// processes and automates proxies. Nothing may deadlock, crash or write past a buffer; run under
// ThreadSanitizer this also checks the locking.
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using testsupport::ProcessorAccess;

namespace
{
    /** What a host guarantees: processBlock never runs during prepareToPlay or releaseResources. */
    struct HostSide
    {
        std::mutex callbackLock;
        std::atomic<int> preparedBlockSize { 0 };
        std::atomic<bool> stop { false };
    };
}

TEST (ConcurrencyStress, ExchangesWhileHostPreparesSavesAndProcesses)
{
    const auto found = testsupport::describeVst3Bundle (juce::File (VANTREL_TEST_BUNDLE));
    const auto description = found.isEmpty() ? juce::PluginDescription() : found[0];
    ASSERT_TRUE (description.fileOrIdentifier.isNotEmpty());

    VantrelProcessor processor;
    HostSide host;

    {
        const std::lock_guard<std::mutex> l (host.callbackLock);
        processor.prepareToPlay (48000.0, 256);
        host.preparedBlockSize = 256;
    }

    std::atomic<int> preparations { 0 }, saves { 0 }, blocks { 0 };

    std::thread hostThread ([&]
    {
        const int sizes[] = { 64, 1024, 128, 512, 32, 2048 };
        juce::Random random (1);

        for (int i = 0; ! host.stop; ++i)
        {
            {
                const std::lock_guard<std::mutex> l (host.callbackLock);
                const int size = sizes[(size_t) i % std::size (sizes)];
                if (i % 5 == 4)
                    processor.releaseResources();
                processor.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, size);
                host.preparedBlockSize = size;
                ++preparations;
            }

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++saves;

            for (int k = 0; k < 4; ++k)
            {
                auto* proxy = ProcessorAccess::getProxy (processor, random.nextInt (2), random.nextInt (8));
                juce::ignoreUnused (proxy->getText (random.nextFloat(), 64), proxy->getName (64),
                                    proxy->getValueForText ("0.5"), proxy->getNumSteps(), proxy->getLabel());
            }
        }
    });

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        juce::Random random (2);

        while (! host.stop)
        {
            const std::lock_guard<std::mutex> l (host.callbackLock);
            const int size = host.preparedBlockSize.load();

            if (size <= 0)
                continue;

            // Sometimes longer than prepared, as some hosts do: the engine must chunk it.
            const int n = juce::jmin (4096, random.nextBool() ? size : size * 2 + 7);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            ProcessorAccess::getProxy (processor, random.nextInt (2), random.nextInt (8))->setValue (random.nextFloat());
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    // At least four seconds and enough rounds on each thread, however slow the build (sanitizers)
    // or busy the machine: the host thread's calls wait for the message thread, which is free only
    // between loads, so on a loaded machine under ThreadSanitizer a round can take seconds.
    const auto start = juce::Time::getMillisecondCounter();
    auto busy = [&]
    {
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        const bool enough = preparations > 20 && saves > 20 && blocks > 200;
        return elapsed < 180000 && (elapsed < 4000 || ! enough);
    };

    for (int i = 0; busy(); ++i)
    {
        switch (i % 6)
        {
            case 0: processor.loadPlugin (description, Stereo, {}, {}, true); break;
            case 1: processor.setMode (DualMono); break;
            case 2: processor.loadPlugin (description, Stereo, {}, {}, false); break;
            case 3: processor.setMode (processor.mode == Stereo ? DualMono : Stereo); break;
            case 4: processor.unloadPlugin(); break;
            default: processor.loadPlugin (description, DualMono, {}, {}, true); break;
        }

        testsupport::pumpMessagesFor (i % 3 == 0 ? 0 : 5);
    }

    host.stop = true;

    // The host threads may be waiting for the message thread: keep it running until they end.
    std::atomic<bool> joined { false };
    std::thread joiner ([&] { hostThread.join(); audioThread.join(); joined = true; });
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return joined.load(); }, 20000)) << "host threads did not finish";
    joiner.join();

    EXPECT_GT (preparations.load(), 20);
    EXPECT_GT (saves.load(), 20);
    EXPECT_GT (blocks.load(), 200);

    // The processor is still whole: a final load goes live and processes.
    processor.prepareToPlay (48000.0, 256);
    processor.loadPlugin (description, DualMono, {}, {}, true);
    EXPECT_EQ (processor.slotCount, 2);
    EXPECT_EQ (processor.getStatusText(), "");
}

// A host may delete the plug-in on its own thread while the message thread is delivering the
// processor's posted restores, timer ticks and asynchronous updates.
TEST (ConcurrencyStress, DestroyedOnAHostThreadWhileItsMessagesAreDelivered)
{
    juce::MemoryBlock state;
    {
        VantrelProcessor source;
        source.getStateInformation (state);
    }

    for (int round = 0; round < 40; ++round)
    {
        auto* processor = new VantrelProcessor();
        std::atomic<bool> deleted { false };

        std::thread host ([&]
        {
            for (int i = 0; i < 20; ++i)
            {
                processor->setStateInformation (state.getData(), (int) state.getSize());
                processor->apvts.getParameter ("ms")->setValueNotifyingHost (i % 2 == 0 ? 0.0f : 1.0f);
            }

            delete processor;
            deleted = true;
        });

        EXPECT_TRUE (testsupport::pumpUntil ([&] { return deleted.load(); }, 20000));
        host.join();
        testsupport::pumpMessagesFor (2);
    }
}

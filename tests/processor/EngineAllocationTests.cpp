// The audio thread allocates nothing: every allocation and free made on the processing thread is
// counted while processBlock runs, over many blocks with ramps moving, in both hosting modes, with
// blocks longer than the prepared size. This program replaces the global allocation functions
// (support/AllocationCounter.cpp), which is why it is a program of its own.

#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"
#include "support/AllocationCounter.h"
#include "support/EngineDriver.h"
#include "support/ProcessorAccess.h"
#include "support/TestInstances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <thread>
#include <vector>

using namespace testsupport;

namespace
{
    // Keeps the compiler from proving an allocation unused and leaving it out.
    void* volatile escape = nullptr;

    // Returns the allocations first and the deallocations second, both read while the counter is
    // still alive, so only what the callable does falls between its start and the reading.
    template <typename Allocate>
    std::pair<std::size_t, std::size_t> countOf (Allocate&& allocate)
    {
        AllocationCounter counter;
        allocate();
        return { counter.allocations(), counter.deallocations() };
    }

    //==============================================================================
    TEST (AllocationCounter, CountsEveryRouteToTheHeap)
    {
        ASSERT_TRUE (AllocationCounter::isActive());

        // An alignment of 64 is above what plain new guarantees, so new and delete of this type go
        // through the overloads that take an alignment, which have to be replaced separately.
        struct alignas (64) Aligned { char bytes[64]; };

        // Each route frees what it allocates, so both counts can be checked. The std::function
        // wrappers are built here, before any counter exists, and add nothing to the counts.
        const std::pair<const char*, std::function<void()>> routes[] = {
            { "new", [] { auto* p = new int (1); escape = p; delete p; } },
            { "new[]", [] { auto* p = new int[8]; escape = p; delete[] p; } },
            { "nothrow new", [] { auto* p = new (std::nothrow) int (1); escape = p; delete p; } },
            { "nothrow new[]", [] { auto* p = new (std::nothrow) int[8]; escape = p; delete[] p; } },
            { "aligned new", [] { auto* p = new Aligned(); escape = p; delete p; } },
            { "aligned new[]", [] { auto* p = new Aligned[3]; escape = p; delete[] p; } },
            { "aligned nothrow new", [] { auto* p = new (std::nothrow) Aligned(); escape = p; delete p; } },
            { "malloc", [] { void* p = std::malloc (100); escape = p; std::free (p); } },
            { "calloc", [] { void* p = std::calloc (10, 10); escape = p; std::free (p); } },
            { "realloc", [] { void* p = std::realloc (nullptr, 100); escape = p; std::free (p); } },
            { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 100) == 0) { escape = p; std::free (p); } } },
            { "aligned_alloc", [] { void* p = aligned_alloc (64, 128); escape = p; std::free (p); } },
            { "memalign", [] { void* p = memalign (64, 100); escape = p; std::free (p); } },
            { "std::vector", [] { std::vector<float> v (1000); escape = v.data(); } },
            { "juce::HeapBlock", [] { juce::HeapBlock<float> block (1000); escape = block.get(); } },
            { "juce::AudioBuffer", [] { juce::AudioBuffer<float> buffer (2, 1000); escape = buffer.getWritePointer (0); } },
            { "juce::String", [] { juce::String s ("a string long enough to need the heap"); escape = (void*) s.toRawUTF8(); } },
        };

        for (const auto& [name, allocate] : routes)
        {
            const auto [allocations, deallocations] = countOf (allocate);
            // A lower bound, because a library type may go to the heap more than once for one
            // object.
            EXPECT_GE (allocations, 1u) << name;
            EXPECT_GE (deallocations, 1u) << name;
        }

        // The control case: a counter around no work must read zero, otherwise the zeros expected
        // of the audio thread could not be reached.
        EXPECT_EQ (countOf ([] {}).first, 0u);
    }

    TEST (AllocationCounter, CountsOnlyTheThreadThatCounts)
    {
        std::atomic<int> stage { 0 };
        // The thread is started before the counter exists, because starting it may allocate on
        // this thread. It then spins until stage is 1, so its vector is made while the counter is
        // alive.
        std::thread other ([&]
        {
            while (stage.load() == 0) {}
            std::vector<int> v (1000);
            escape = v.data();
            stage = 2;
        });

        std::size_t counted = 0;
        {
            AllocationCounter counter;
            stage = 1;
            // Waiting for 2 guarantees that the other thread's allocation has happened before the
            // count is read. The vector may be freed later than that, which is why only
            // allocations are checked.
            while (stage.load() != 2) {}
            counted = counter.allocations();
        }

        // The lambda holds stage by reference, so the thread must end before this function
        // returns.
        other.join();
        EXPECT_EQ (counted, 0u);
    }

    // Each of two nested counters reports its own lifetime: counts, largest size and, where this
    // build records them, the sites in the order made.
    TEST (AllocationCounter, NestedCountersEachReportTheirOwnLifetime)
    {
        // The pointer is read back from the volatile variable to be freed, which stops the
        // compiler from dropping the malloc and free as a pair.
        const auto allocateAndFree = [] (std::size_t size) { escape = std::malloc (size); std::free (escape); };

        std::size_t innerCounts[3] {}, outerCounts[3] {};
        std::vector<AllocationCounter::Site> innerSites, outerSites;
        {
            AllocationCounter outer;
            allocateAndFree (3000);
            {
                AllocationCounter inner;
                allocateAndFree (200);
                allocateAndFree (100);
                innerCounts[0] = inner.allocations();
                innerCounts[1] = inner.deallocations();
                innerCounts[2] = inner.largestAllocation();
                // Taken after the inner counts. The outer counter is running too and must still
                // end at 4, so copying the sites must not show up in its count.
                innerSites = inner.sites();
            }
            // Made after the inner counter has gone, to show that its end does not stop or reset
            // the outer one.
            allocateAndFree (10);
            outerCounts[0] = outer.allocations();
            outerCounts[1] = outer.deallocations();
            outerCounts[2] = outer.largestAllocation();
            outerSites = outer.sites();
        }

        EXPECT_EQ (innerCounts[0], 2u);
        EXPECT_EQ (innerCounts[1], 2u);
        // The largest size belongs to a lifetime as well: the 3000 bytes allocated before the
        // inner counter began must not appear here.
        EXPECT_EQ (innerCounts[2], 200u);
        EXPECT_EQ (outerCounts[0], 4u);
        EXPECT_EQ (outerCounts[1], 4u);
        EXPECT_EQ (outerCounts[2], 3000u);

        if (AllocationCounter::recordsSites())
        {
            const auto sizesOf = [] (const std::vector<AllocationCounter::Site>& sites)
            {
                std::vector<std::size_t> sizes;
                for (const auto& site : sites)
                    sizes.push_back (site.size);
                return sizes;
            };

            EXPECT_EQ (sizesOf (innerSites), (std::vector<std::size_t> { 200, 100 }));
            EXPECT_EQ (sizesOf (outerSites), (std::vector<std::size_t> { 3000, 200, 100, 10 }));
        }
    }

    //==============================================================================
    struct Scenario
    {
        const char* name;
        HostingMode mode;
        std::vector<TestInstanceSettings> instances;
        // GoogleTest finds this by argument-dependent lookup and prints the name in its messages,
        // instead of the bytes of the struct.
        friend void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }
    };

    // The two gains differ from each other and from 1. Callers vary the channel layout, the
    // latency, whether processing allocates on purpose, and how many MIDI events each call writes.
    TestInstanceSettings hosted (int ins, int outs, int latency, bool allocates = false, int midiEvents = 0)
    {
        TestInstanceSettings s;
        s.midiEventsPerCall = midiEvents;
        s.numIns = ins;
        s.numOuts = outs;
        s.latency = latency;
        s.gain0 = 0.5f;
        s.gain1 = 2.0f;
        s.allocatesInProcess = allocates;
        s.recordCapacity = 2048; // recording is part of the instance's work, into memory sized up front
        return s;
    }

    // Every parameter in turn changes before every block, so ramps keep starting and restarting;
    // the hosted latency changes now and then. None of this is counted: only processBlock is.
    struct BlockRun
    {
        // Totals over all the processBlock calls of one run.
        std::size_t allocations = 0, deallocations = 0;
    };

    // Entries of `live` may be null where a slot has no instance. The block index starts at 0 on
    // every call, so two runs of the same length go through the same sequence of changes.
    BlockRun runBlocks (VantrelProcessor& p, const std::array<TestInstance*, 2>& live, int blocks)
    {
        // Eight sizes against seven parameters: as 7 and 8 share no factor, every parameter meets
        // every size within 56 blocks. The largest size must not exceed the 4096 samples allocated
        // below.
        const int blockSizes[] = { 512, 1, 100, 1500, 512, 37, 4096, 511 };
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        BlockRun run;

        for (int b = 0; b < blocks; ++b)
        {
            // The offsets give the four gains different values within a round: blocks 0 to 3 set
            // 0, −6, −60 and 6, and blocks 7 to 10 set −6, −60, 6 and 0. From the second round on,
            // every set is a real change.
            const float gains[] = { 0.0f, -6.0f, -60.0f, 6.0f };
            switch (b % 7)
            {
                case 0: setParameter (p, ParamIDs::inMid, gains[(b / 7) % 4]); break;
                case 1: setParameter (p, ParamIDs::inSide, gains[(b / 7 + 1) % 4]); break;
                case 2: setParameter (p, ParamIDs::outMid, gains[(b / 7 + 2) % 4]); break;
                case 3: setParameter (p, ParamIDs::outSide, gains[(b / 7 + 3) % 4]); break;
                case 4: setParameter (p, ParamIDs::listen, (float) ((b / 7) % 3)); break;
                case 5: setParameter (p, ParamIDs::bypass, (float) ((b / 7) % 2)); break;
                default: setParameter (p, ParamIDs::ms, (float) ((b / 7 + 1) % 2)); break;
            }

            // First true at block 25, so a run of 30 blocks changes the latency once and a run of
            // 20 never does. As 36 × 25 is 900, the formula gives 25, 75, 125 and so on, up to 675
            // in a run of 700.
            if (b % 50 == 25)
            {
                for (auto* instance : live)
                    if (instance != nullptr)
                        instance->setLatencySamples ((b * 37) % 900);
                // Also reached at block 25 while the test below holds the slot lock on this same
                // thread. juce::SpinLock is not re-entrant, so waiting for that lock in here would
                // hang the test.
                ProcessorAccess::updateLatency (p);
            }

            const int n = blockSizes[b % (int) std::size (blockSizes)];
            // Samples lie from −0.5 to just under 0.45. The channels are offset by 3 steps out of
            // 19, so left and right always differ and the side signal is never silent.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, (float) ((i * 7 + ch * 3 + b) % 19) / 19.0f - 0.5f);

            // Refers to the first n samples of the large buffer without copying them, and is built
            // before the counter starts.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            AllocationCounter counter;
            p.processBlock (block, midi);
            run.allocations += counter.allocations();
            run.deallocations += counter.deallocations();
        }

        return run;
    }

    class AudioThread : public ::testing::TestWithParam<Scenario> {};

    TEST_P (AudioThread, AllocatesNothing)
    {
        const auto& s = GetParam();
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        // Instances go in after prepareToPlay, so whatever hosting them allocates happens before
        // the first counted block.
        const auto live = hostTestInstances (p, s.mode, s.instances);

        const auto run = runBlocks (p, live, 700);
        EXPECT_EQ (run.allocations, 0u);
        EXPECT_EQ (run.deallocations, 0u);

        for (auto* instance : live)
        {
            if (instance != nullptr)
            {
                // One call per block would give exactly 700 and fail, so longer blocks have to
                // reach the instance in several calls.
                EXPECT_GT (instance->processCalls.load(), 700) << "the hosted stage ran";
                EXPECT_EQ (instance->midiEventsSeen.load(), instance->settings.midiEventsPerCall)
                    << "every call starts with an empty MIDI buffer";
            }
        }

        // The slot lock held elsewhere, and a released processor, take other paths.
        {
            // Held by this very thread, which has the same effect as another holder because the
            // lock is not re-entrant: processBlock must get by without waiting for it, or the run
            // never ends. The scope gives the lock back before releaseResources is called.
            const juce::SpinLock::ScopedLockType heldElsewhere (ProcessorAccess::slotLock (p));
            // Thirty blocks are enough to change each parameter at least four times and use each
            // block size at least three times.
            const auto busy = runBlocks (p, live, 30);
            EXPECT_EQ (busy.allocations + busy.deallocations, 0u) << "slot lock busy";
        }

        p.releaseResources();
        // Blocks that arrive after the release must not make memory again on demand.
        const auto released = runBlocks (p, live, 30);
        EXPECT_EQ (released.allocations + released.deallocations, 0u) << "released";
    }

    INSTANTIATE_TEST_SUITE_P (
        Engine, AudioThread,
        ::testing::Values (Scenario { "NothingHosted", Stereo, {} },
                           Scenario { "Stereo", Stereo, { hosted (2, 2, 100) } },
                           Scenario { "DualMono", DualMono, { hosted (1, 1, 64), hosted (2, 2, 128) } },
                           Scenario { "DualMonoMixedLayouts", DualMono, { hosted (1, 2, 0), hosted (2, 1, 300) } },
                           // The hosted plug-ins' MIDI buffer has its room made when preparing.
                           Scenario { "StereoWritingMidi", Stereo, { hosted (2, 2, 0, false, 200) } },
                           Scenario { "DualMonoWritingMidi", DualMono, { hosted (1, 1, 0, false, 200), hosted (1, 1, 0, false, 200) } }),
        [] (const auto& info) { return std::string (info.param.name); });

    TEST (AudioThread, BlockBeforePreparationAllocatesNothing)
    {
        VantrelProcessor p;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Starts after the processor and the buffers are built, so their own allocations stay out
        // of the count.
        AllocationCounter counter;
        p.processBlock (buffer, midi);
        EXPECT_EQ (counter.allocations() + counter.deallocations(), 0u);
    }

    // The same run with one hosted instance that allocates in its processBlock: the count shows it,
    // so a zero above means something.
    TEST (AudioThread, AnAllocatingHostedInstanceIsCaught)
    {
        for (auto mode : { Stereo, DualMono })
        {
            VantrelProcessor p;
            p.prepareToPlay (48000.0, 512);
            std::vector<TestInstanceSettings> settings;
            if (mode == Stereo)
                settings = { hosted (2, 2, 0, true) };
            else
                settings = { hosted (1, 1, 0), hosted (1, 1, 10, true) };

            const auto live = hostTestInstances (p, mode, settings);
            const auto run = runBlocks (p, live, 20);
            EXPECT_GE (run.allocations, 20u) << (mode == Stereo ? "Stereo" : "Dual mono");
            // One fewer than the allocations, which leaves room for memory still held when the
            // last block ends.
            EXPECT_GE (run.deallocations, 19u) << (mode == Stereo ? "Stereo" : "Dual mono");
        }
    }
}

// Nothing is allocated on the audio thread while real VST3 instances are hosted and the host
// automates the proxies from that thread. The counter replaces the program's allocation
// functions, which the hosted modules bind to as well; the first test shows that it sees an
// allocation wherever it is made, the fixture's own module included.
#include "fixtures/FixtureParameters.h"
#include "processor/Parameters.h"
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/AllocationCounter.h"
#include "support/FixturePlugins.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"
#include "support/TestSignal.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3Host.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

using testsupport::AllocationCounter;
using testsupport::ProcessorAccess;

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    /** Where hosted plug-in modules live: inside their ".vst3" bundles. */
    const std::string pluginModules = ".vst3/";

    // Keeps the compiler from leaving out an allocation whose result is not otherwise used.
    void* volatile sink = nullptr;

    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Finder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        Finder finder;
        instance.getExtensions (finder);
        return finder.component;
    }

    /** A stream into fixed memory: writing to it allocates nothing. */
    struct FixedStream final : Steinberg::IBStream
    {
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IBStream_iid)
                || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown_iid))
            {
                *object = this;
                return Steinberg::kResultOk;
            }

            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32* numRead) override
        {
            if (numRead != nullptr)
                *numRead = 0;

            return Steinberg::kResultFalse;
        }

        Steinberg::tresult PLUGIN_API write (void* data, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override
        {
            const auto n = std::min ((size_t) std::max (0, numBytes), sizeof (bytes) - size);
            std::memcpy (bytes + size, data, n);
            size += n;

            if (numWritten != nullptr)
                *numWritten = (Steinberg::int32) n;

            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64* result) override
        {
            if (result != nullptr)
                *result = (Steinberg::int64) size;

            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override
        {
            if (position != nullptr)
                *position = (Steinberg::int64) size;

            return Steinberg::kResultOk;
        }

        char bytes[1 << 20];
        size_t size = 0;
    };

    /** Processes blocks of the given sizes (a size above the prepared one is chunked) and, before
        each, sets values on the given proxies as a host's automation does on its audio thread. */
    void runAudio (VantrelProcessor& processor, const std::vector<ProxyParam*>& automated, int numBlocks,
                   juce::AudioBuffer<float>& buffer, juce::int64& position)
    {
        const int sizes[] = { blockSize, 1000, 64, 2, blockSize };
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            const int n = sizes[(size_t) b % std::size (sizes)];
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            testsupport::fillStereoTestSignal (view, position, sampleRate);
            position += n;

            for (size_t k = 0; k < automated.size(); ++k)
                automated[k]->setValue ((float) ((b + (int) k) % 10) / 10.0f);

            processor.processBlock (view, midi);
        }
    }

    /** Prints where the first few allocations outside the hosted plug-ins were made. */
    void printSitesOutsidePlugins (const AllocationCounter& counter, size_t maxSites)
    {
        size_t printed = 0;

        for (const auto& site : counter.sites())
        {
            if (site.module.find (pluginModules) != std::string::npos)
                continue;

            if (printed++ == maxSites)
                break;

            std::cerr << "allocation of " << site.size << " bytes by " << site.module << ":\n";

            for (const auto& frame : site.stack)
                std::cerr << "    " << frame << "\n";
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> createFixture()
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (testsupport::fixtureDescription ("Stereo"), sampleRate,
                                                              blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
}

// The counter is only worth something if it can fail: it must see allocations of this thread
// through every route, also those a dynamically loaded plug-in module makes itself, put each
// down to the module that made it, and count none of another thread's.
TEST (AllocationCounter, SeesEveryAllocationOfItsThreadAndWhoMadeIt)
{
    if (! AllocationCounter::recordsSites())
        GTEST_SKIP() << "sanitizer build: the allocation functions are the sanitizer's";

    std::size_t counted = 0, outsideTheExecutable = 0;
    const std::string executable = "hosted_allocation_tests";

    {
        AllocationCounter counter;
        sink = ::operator new (100);
        ::operator delete (sink);
        sink = std::malloc (64);
        std::free (sink);
        juce::HeapBlock<float> block (1000);
        sink = block.get();
        std::vector<double> vector (10);
        sink = vector.data();
        juce::String text ("long enough not to fit any small-string buffer");
        sink = text.getCharPointer().getAddress();
        counted = counter.allocations();
        outsideTheExecutable = counter.allocationsOutsideModules (executable);
    }

    EXPECT_EQ (counted, 5u);
    EXPECT_EQ (outsideTheExecutable, 0u);

    // Starting a thread allocates a little on the starting thread; the thread's own large
    // allocation must not show.
    {
        AllocationCounter counter;
        std::thread other ([] { sink = new char[100000]; delete[] (char*) sink; });
        other.join();
        EXPECT_LT (counter.largestAllocation(), 100000u) << "another thread's allocation was counted";
    }

    // The fixture's own module writes its state into a stream that itself allocates nothing.
    auto instance = createFixture();
    ASSERT_NE (instance, nullptr);
    auto* component = componentOf (*instance);
    ASSERT_NE (component, nullptr);
    auto stream = std::make_unique<FixedStream>();

    std::size_t byTheModule = 0, byOthers = 0;
    Steinberg::tresult result = Steinberg::kResultFalse;
    const std::string fixtureModule = "VantrelFixture Stereo.vst3";

    {
        AllocationCounter counter;
        result = component->getState (stream.get());
        byOthers = counter.allocationsOutsideModules (fixtureModule);
        byTheModule = counter.allocations() - byOthers;
    }

    EXPECT_EQ (result, Steinberg::kResultOk);
    EXPECT_GT (stream->size, 0u);
    EXPECT_GT (byTheModule, 0u) << "the hosted module's own allocations were not seen";
    EXPECT_EQ (byOthers, 0u);
}

// Real VST3 fixtures live in each mode, the host automating proxies of both slots on the audio
// thread, blocks longer than prepared: nothing on that thread allocates but the hosted plug-in.
TEST (AudioThreadAllocations, NoneOutsideTheHostedFixtureWithProxiesAutomated)
{
    if (! AllocationCounter::recordsSites())
        GTEST_SKIP() << "sanitizer build: the allocation functions are the sanitizer's";

    struct Case
    {
        const char* personality;
        HostingMode mode;
        bool midSide;
    };

    const Case cases[] = {
        { "Stereo",       Stereo,   true },
        { "Stereo",       Stereo,   false },
        { "Mono",         DualMono, true },
        { "MonoToStereo", DualMono, true },
        { "Stereo",       DualMono, false },
        { "Sidechain",    Stereo,   true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.personality) + (c.mode == Stereo ? " in Stereo" : " in Dual mono"));
        VantrelProcessor processor;
        processor.apvts.getParameter (ParamIDs::ms)->setValueNotifyingHost (c.midSide ? 1.0f : 0.0f);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.loadPlugin (testsupport::fixtureDescription (c.personality), c.mode, {}, {}, true);
        ASSERT_EQ (processor.slotCount, c.mode == Stereo ? 1 : 2) << processor.getStatusText();
        testsupport::pumpMessagesFor (50);

        // Gain and plain parameters of both slots (latency changes would make the fixture post
        // messages of its own), and proxies bound to nothing.
        std::vector<ProxyParam*> automated;

        for (int slot = 0; slot < 2; ++slot)
            for (int index : { (int) fixture::gainIndex, 4, 50, 127 })
                automated.push_back (ProcessorAccess::getProxy (processor, slot, index));

        juce::AudioBuffer<float> buffer (2, 1000);
        juce::int64 position = 0;
        runAudio (processor, automated, 10, buffer, position); // first calls may set things up
        const int numBlocks = 200;

        AllocationCounter counter;
        runAudio (processor, automated, numBlocks, buffer, position);
        const auto allocations = counter.allocations();
        const auto outsidePlugins = counter.allocationsOutsideModules (pluginModules);

        EXPECT_EQ (outsidePlugins, 0u) << "allocated outside the hosted plug-in";

        if (outsidePlugins > 0)
            printSitesOutsidePlugins (counter, 4);

        // The fixture is a JUCE 7.0.5 VST3: its framework's plug-in wrapper copies a channel
        // mapping (a std::vector) for each input bus in every process call. That is the hosted
        // plug-in's own doing; it is shown here, not counted against the host side.
        if (allocations > outsidePlugins)
            std::cout << "    (the hosted plug-in's own code allocated " << (allocations - outsidePlugins)
                      << " times in " << numBlocks << " blocks)\n";
    }
}

// A real third-party effect that allocates nothing itself: then nothing at all is allocated.
TEST (AudioThreadAllocations, NoneWithAThirdPartyEffectLive)
{
    if (! AllocationCounter::recordsSites())
        GTEST_SKIP() << "sanitizer build: the allocation functions are the sanitizer's";

    const auto bundle = testsupport::unpackedZamBundle();

    if (bundle == juce::File())
        GTEST_SKIP() << testsupport::zamPluginsUnavailableReason();

    const auto found = testsupport::describeVst3Bundle (bundle);
    ASSERT_FALSE (found.isEmpty());

    for (const auto mode : { Stereo, DualMono })
    {
        SCOPED_TRACE (mode == Stereo ? "Stereo" : "Dual mono");
        VantrelProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        processor.loadPlugin (found[0], mode, {}, {}, true);
        ASSERT_EQ (processor.slotCount, mode == Stereo ? 1 : 2) << processor.getStatusText();

        // Its automatable controls (Release, Output ceiling, Threshold); the parameters before
        // them are the plug-in's read-only buffer size, sample rate and latency.
        std::vector<ProxyParam*> automated { ProcessorAccess::getProxy (processor, 0, 4), ProcessorAccess::getProxy (processor, 0, 5), ProcessorAccess::getProxy (processor, 1, 6) };
        juce::AudioBuffer<float> buffer (2, 1000);
        juce::int64 position = 0;
        runAudio (processor, automated, 10, buffer, position);

        AllocationCounter counter;
        runAudio (processor, automated, 200, buffer, position);
        const auto allocations = counter.allocations();

        EXPECT_EQ (allocations, 0u);

        if (allocations > 0)
            printSitesOutsidePlugins (counter, 4);
    }
}

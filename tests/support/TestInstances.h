#pragma once

#include "processor/HostingMode.h"
#include "support/PassThroughInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VantrelProcessor;

namespace testsupport
{
    /** What a TestInstance looks like and does. */
    struct TestInstanceSettings
    {
        int numIns = 2;                  ///< channels of the main input bus: 1 or 2
        int numOuts = 2;                 ///< channels of the main output bus: 1 or 2
        int latency = 0;                 ///< reported latency; the output really is delayed by it (when above 0)
        double tailSeconds = 0.0;
        float gain0 = 1.0f;              ///< output channel 0 = delayed input channel 0 × gain0
        float gain1 = 1.0f;              ///< output channel 1 = delayed input channel min (1, numIns − 1) × gain1
        float valueBeyondOutputs = 0.0f; ///< written into every buffer channel from numOuts on
        bool allocatesInProcess = false; ///< allocates and frees on every processBlock, to prove a detector works
        int recordCapacity = 0;          ///< samples kept per buffer channel of what processBlock receives
        int midiEventsPerCall = 0;       ///< note events written into the MIDI buffer by every processBlock
    };

    /** An in-process hosted plug-in for the engine's tests and benchmark: a configurable bus layout,
        latency and tail, a per-channel gain behind a real delay, and a record of what it was given.
        Its processBlock allocates nothing unless told to. */
    class TestInstance final : public PassThroughInstance
    {
    public:
        static constexpr int maxRecordedChannels = 4;
        static constexpr int maxRecordedCalls = 256;

        explicit TestInstance (const TestInstanceSettings& settings);

        const TestInstanceSettings settings;

        // What the instance has been given, for the tests to read afterwards.
        std::array<std::vector<float>, maxRecordedChannels> received; ///< the first recordCapacity samples per channel
        int recordedSamples = 0;
        std::atomic<int> processCalls { 0 };
        std::atomic<int> midiEventsSeen { 0 };          ///< events in the MIDI buffer after writing, last call
        std::array<int, maxRecordedCalls> callSizes {};              ///< samples of each of the first calls
        int lastBufferChannels = 0;
        juce::AudioPlayHead* lastPlayHead = nullptr;
        std::atomic<int> prepareCalls { 0 };
        std::atomic<int> releaseCalls { 0 };
        double preparedRate = 0.0;
        int preparedBlockSize = 0;
        std::atomic<bool> preparedWithMessageLock { false };
        std::atomic<bool> releasedWithMessageLock { false };

        //==============================================================================
        void fillInPluginDescription (juce::PluginDescription& description) const override;
        void prepareToPlay (double rate, int blockSize) override;
        void releaseResources() override;
        using juce::AudioPluginInstance::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        double getTailLengthSeconds() const override { return settings.tailSeconds; }

    private:
        static bool messageManagerLockedHere();

        std::array<std::vector<float>, 2> delayRings;
        int ringPos = 0;
        std::unique_ptr<float[]> allocatedLastBlock;
    };

    /** Makes up to two instances live in the processor through its instance exchange, which binds
        the proxies: each is prepared with the processor's sample rate and block size, with the
        slot's channel counts taken from its main buses. Whatever the slots held before is released
        and deleted. */
    void hostInstances (VantrelProcessor& processor, HostingMode mode,
                        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances);

    /** Makes up to two test instances live as hostInstances does. Returns the instances, which the
        processor owns from then on (null where none was given). */
    std::array<TestInstance*, 2> hostTestInstances (VantrelProcessor& processor, HostingMode mode,
                                                    const std::vector<TestInstanceSettings>& settings);

    /** Empties the processor's live slots through its instance exchange. */
    void removeHostedInstances (VantrelProcessor& processor);
}

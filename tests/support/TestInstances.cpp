#include "support/TestInstances.h"

#include "processor/VantrelProcessor.h"
#include "support/ProcessorAccess.h"

#include <algorithm>

namespace testsupport
{
    namespace
    {
        juce::AudioChannelSet channelSetOf (int channels)
        {
            // A count other than 1 gives stereo, 0 included.
            return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        }
    }

    TestInstance::TestInstance (const TestInstanceSettings& s)
        : PassThroughInstance (busesOf (channelSetOf (s.numIns), channelSetOf (s.numOuts)), "Test instance"),
          settings (s)
    {
        setLatencySamples (settings.latency);

        // Everything processBlock touches is sized here, so that it never allocates.
        for (auto& channel : received)
            channel.assign ((size_t) std::max (0, settings.recordCapacity), 0.0f);

        for (auto& ring : delayRings)
            ring.assign ((size_t) std::max (0, settings.latency) + 1, 0.0f);
    }

    void TestInstance::fillInPluginDescription (juce::PluginDescription& description) const
    {
        description.name = getName();
        description.pluginFormatName = "Internal";
        description.manufacturerName = "Tests";
        description.numInputChannels = settings.numIns;
        description.numOutputChannels = settings.numOuts;
    }

    bool TestInstance::messageManagerLockedHere()
    {
        // Asking must not create a message manager as a side effect; where none exists the answer
        // is false.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->currentThreadHasLockedMessageManager();
    }

    void TestInstance::prepareToPlay (double rate, int blockSize)
    {
        preparedRate = rate;
        preparedBlockSize = blockSize;
        preparedWithMessageLock = messageManagerLockedHere();
        ++prepareCalls;
    }

    void TestInstance::releaseResources()
    {
        releasedWithMessageLock = messageManagerLockedHere();
        ++releaseCalls;
    }

    void TestInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();

        // As an effect that passes on or makes MIDI would: into the buffer it was given.
        for (int i = 0; i < settings.midiEventsPerCall; ++i)
        {
            const juce::uint8 noteOn[] = { 0x90, (juce::uint8) (i % 128), 100 };
            midi.addEvent (noteOn, 3, n > 0 ? i % n : 0);
        }

        if (settings.midiEventsPerCall > 0)
            midiEventsSeen = midi.getNumEvents();

        if (settings.allocatesInProcess)
            allocatedLastBlock.reset (new float[(size_t) std::max (1, n)]);

        const int call = processCalls++;
        if (call < maxRecordedCalls)
            callSizes[(size_t) call] = n;

        lastBufferChannels = channels;
        lastPlayHead = getPlayHead();

        const int toRecord = std::min (n, settings.recordCapacity - recordedSamples);
        if (toRecord > 0)
        {
            for (int ch = 0; ch < std::min (channels, maxRecordedChannels); ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + toRecord,
                           received[(size_t) ch].begin() + recordedSamples);
            recordedSamples += toRecord;
        }

        // Output channel 1 takes input channel min (1, numIns - 1).
        if (settings.numOuts > 1 && settings.numIns == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);

        const int outs = std::min (settings.numOuts, channels);

        if (settings.latency > 0)
        {
            // Each ring holds latency + 1 samples: written first, read one position on.
            const int ringSize = (int) delayRings[0].size();

            for (int ch = 0; ch < outs; ++ch)
            {
                float* x = buffer.getWritePointer (ch);
                float* ring = delayRings[(size_t) ch].data();
                int pos = ringPos;

                for (int i = 0; i < n; ++i)
                {
                    ring[pos] = x[i];
                    if (++pos == ringSize)
                        pos = 0;
                    x[i] = ring[pos];
                }
            }

            ringPos = (ringPos + n) % ringSize;
        }

        const float gains[] = { settings.gain0, settings.gain1 };
        for (int ch = 0; ch < outs; ++ch)
            if (gains[ch] != 1.0f)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gains[ch], n);

        for (int ch = settings.numOuts; ch < channels; ++ch)
            std::fill (buffer.getWritePointer (ch), buffer.getWritePointer (ch) + n, settings.valueBeyondOutputs);
    }

    //==============================================================================
    void hostInstances (VantrelProcessor& processor, HostingMode mode,
                        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances)
    {
        std::array<HostedSlot, 2> newSlots;
        const int count = std::min ((int) instances.size(), 2);

        for (int i = 0; i < count; ++i)
        {
            auto& slot = newSlots[(size_t) i];
            slot.numIns = instances[(size_t) i]->getMainBusNumInputChannels();
            slot.numOuts = instances[(size_t) i]->getMainBusNumOutputChannels();
            slot.instance = std::move (instances[(size_t) i]);
            ProcessorAccess::prepareInstance (processor, slot);
        }

        ProcessorAccess::swapInstances (processor, newSlots, count, mode);
    }

    std::array<TestInstance*, 2> hostTestInstances (VantrelProcessor& processor, HostingMode mode,
                                                    const std::vector<TestInstanceSettings>& settings)
    {
        std::array<TestInstance*, 2> created {};
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

        for (size_t i = 0; i < std::min<size_t> (settings.size(), 2); ++i)
        {
            auto instance = std::make_unique<TestInstance> (settings[i]);
            created[i] = instance.get();
            instances.push_back (std::move (instance));
        }

        hostInstances (processor, mode, std::move (instances));
        return created;
    }

    void removeHostedInstances (VantrelProcessor& processor)
    {
        std::array<HostedSlot, 2> nothing;
        ProcessorAccess::swapInstances (processor, nothing, 0, (HostingMode) ProcessorAccess::activeMode (processor));
    }
}

#pragma once

#include "processor/VantrelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Small observers and helpers for tests of the hosting: what a processor told its listeners,
// how many exchanges it made, and fixture state blocks made the way a host makes them.
namespace testsupport
{
    /** Records a processor's change messages as they arrive: how many, which of them were the first
        message of an exchange (sent while no instance is visible), and whether an instance was
        visible at each. A test that must look at more at the moment of each message passes a
        callback, which runs after the recording. Synchronous messages arrive inside the call that
        sends them; asynchronous ones only when messages are delivered, several pending ones as one. */
    struct ChangeRecorder : juce::ChangeListener
    {
        explicit ChangeRecorder (VantrelProcessor& p, std::function<void()> onEachMessage = {})
            : processor (p), onMessage (std::move (onEachMessage))
        {
            processor.addChangeListener (this);
        }

        ~ChangeRecorder() override { processor.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++messages;
            swappingSeen.push_back (processor.swapping.load());
            instanceSeen.push_back (processor.getInstance (0) != nullptr);

            if (processor.swapping)
                ++exchanges;

            if (onMessage)
                onMessage();
        }

        VantrelProcessor& processor;
        std::function<void()> onMessage;
        int messages = 0;
        int exchanges = 0;
        std::vector<bool> swappingSeen, instanceSeen;
    };

    /** Records what an audio processor tells its listeners, from any thread. */
    struct ProcessorEvents : juce::AudioProcessorListener
    {
        struct ValueChange
        {
            int index;
            float value;
        };

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

        std::vector<ValueChange> valueChanges() const;
        std::vector<int> gestureBegins() const;
        std::vector<int> gestureEnds() const;

        std::atomic<int> parameterInfoChanges { 0 };
        std::atomic<int> latencyChanges { 0 };
        std::atomic<juce::uint32> firstParameterInfoChangeTime { 0 };

    private:
        mutable std::mutex lock;
        std::vector<ValueChange> values;
        std::vector<int> begins, ends;
    };

    /** A state block of the stereo fixture with this tag, gain and latency, taken from a fixture
        instance as a host takes it. */
    juce::MemoryBlock fixtureState (const juce::String& tag, float gain = 1.0f, int latencySamples = 0);

    /** Sets one of the processor's own parameters to a plain (not normalised) value. */
    void setOwnParameter (VantrelProcessor& processor, const char* parameterID, float plainValue);
}

/*
 * Records what a processor tells its listeners and makes fixture states with a chosen tag, gain
 * and latency. The listener callbacks write under a mutex or to atomics, since they may arrive on
 * any thread while a test reads. The getters return copies taken under that same mutex.
 */
#include "support/HostingProbes.h"

#include "fixtures/FixtureParameters.h"
#include "support/FixturePlugins.h"

namespace testsupport
{
    void ProcessorEvents::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
    {
        const std::lock_guard<std::mutex> l (lock);
        values.push_back ({ index, value });
    }

    void ProcessorEvents::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
    {
        if (details.parameterInfoChanged)
        {
            juce::uint32 none = 0;
            // The exchange succeeds only while the stored time is still 0, so the first change
            // keeps its time: messages at 5000 and 5020 leave 5000. It comes before the increment,
            // so a reader who sees a count above zero finds the time already set.
            firstParameterInfoChangeTime.compare_exchange_strong (none, juce::Time::getMillisecondCounter());
            ++parameterInfoChanges;
        }

        // Tested separately because one message can report both kinds of change.
        if (details.latencyChanged)
            ++latencyChanges;
    }

    void ProcessorEvents::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
    {
        const std::lock_guard<std::mutex> l (lock);
        begins.push_back (index);
    }

    void ProcessorEvents::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
    {
        const std::lock_guard<std::mutex> l (lock);
        ends.push_back (index);
    }

    std::vector<ProcessorEvents::ValueChange> ProcessorEvents::valueChanges() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return values;
    }

    std::vector<int> ProcessorEvents::gestureBegins() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return begins;
    }

    std::vector<int> ProcessorEvents::gestureEnds() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return ends;
    }

    juce::MemoryBlock fixtureState (const juce::String& tag, float gain, int latencySamples)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (fixtureDescription ("Stereo"), 44100.0, 512, error);

        if (instance == nullptr)
            return {};

        setFixtureTag (*instance, tag);
        // setValue takes normalised values, so the plain gain and latency are converted first. All
        // three settings must precede getStateInformation to be part of the block.
        instance->getParameters()[fixture::gainIndex]->setValue (fixture::gainToNormalised (gain));
        instance->getParameters()[fixture::latencyIndex]->setValue (fixture::latencyToNormalised (latencySamples));

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        return state;
    }

    void setOwnParameter (VantrelProcessor& processor, const char* parameterID, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (parameterID);
        jassert (parameter != nullptr);
        // Besides setting the value this notifies the processor's listeners, so a registered
        // ProcessorEvents records the change too.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
    /** The base of every in-process plug-in instance the tests make: an effect with the given
        buses and name that does nothing unless a subclass says otherwise, no MIDI, no editor, one
        program and no state. Parameters are added with addHostedParameter. */
    class PassThroughInstance : public juce::AudioPluginInstance
    {
    public:
        using Buses = BusesProperties; ///< the framework's bus description, for tests to build their own

        /** Main buses "In" and "Out" of the given sets, enabled. */
        static Buses busesOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
        {
            return Buses().withInput ("In", input, true).withOutput ("Out", output, true);
        }

        PassThroughInstance (const BusesProperties& buses, juce::String instanceName)
            : juce::AudioPluginInstance (buses), name (std::move (instanceName)) {}

        void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = name; }
        const juce::String getName() const override { return name; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        using juce::AudioPluginInstance::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        const juce::String name;
    };
}

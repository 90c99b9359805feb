#pragma once

#include "processor/DelayLine.h"
#include "processor/HostCallGate.h"
#include "processor/HostedSlot.h"
#include "processor/HostingMode.h"
#include "processor/PendingLoad.h"
#include "processor/ThreadRules.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

class ProxyParam;
class ListMarker;

namespace testsupport { class ProcessorAccess; }

/** The plug-in's audio processor. It encodes stereo to Mid and Side, runs one hosted plug-in on
    the two signals (one stereo or two mono instances), decodes back, and shows the host its own
    seven parameters plus proxies of the hosted plug-in's parameters. */
class VantrelProcessor : public juce::AudioProcessor,
                         public juce::ChangeBroadcaster,
                         public juce::AudioProcessorListener,
                         public juce::AudioProcessorValueTreeState::Listener,
                         public juce::AsyncUpdater,
                         public juce::Timer
{
public:
    // Two slots of 128 make 256 proxies, added slot by slot after the apvts parameters. Slot 1,
    // index 5 is thus proxy 128 + 5 = 133, counting from 0. Another value would shift the list
    // marker and the proxies of slot 1 in the host's parameter list.
    static constexpr int proxiesPerSlot = 128;
    static constexpr int maxReportedLatency = DelayLine::maxDelay;

    VantrelProcessor();
    ~VantrelProcessor() override;

    //==============================================================================
    // Description of the plug-in to the host
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    // Returns the parameter held by apvts, so the host's own bypass control and the "bypass" value
    // are one and the same.
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    // Reports one program, not zero, because some hosts cope badly with a plug-in that has none.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    // Accepts only stereo in with stereo out, as Mid and Side need both channels; a mono main bus
    // on either end is refused.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Audio engine
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    VANTREL_AUDIO_THREAD void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    void setNonRealtime (bool isNonRealtime) noexcept override;

    //==============================================================================
    // Saved state
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Hosted plug-in: loading, mode switch and unload (message thread)
    void loadPlugin (const juce::PluginDescription& description, HostingMode newMode,
                     const juce::MemoryBlock& state0, const juce::MemoryBlock& state1,
                     bool synchronous);
    void loadPluginWithCurrentMode (const juce::PluginDescription& description);
    void setMode (HostingMode newMode);
    void unloadPlugin();

    // What the window shows
    juce::AudioPluginInstance* getInstance (int slotIndex) const;
    juce::String getHostedPluginName() const;
    juce::String getStatusText() const;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    // The constructor registers VST3 alone, so a description naming "AudioUnit" ends with an error
    // status and no instance.
    juce::AudioPluginFormatManager formatManager;

    int mode = Stereo;
    bool pluginSet = false;
    std::atomic<bool> swapping { false };
    int slotCount = 0;
    std::atomic<int> totalLatency { 0 };

private:
    friend class testsupport::ProcessorAccess;

    // Static because it runs in the constructor's initialiser list, while apvts is still being
    // built. It has to define every ID that the constructor looks up, since an unknown ID yields a
    // null pointer.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Audio engine
    VANTREL_AUDIO_THREAD void processMidSideChunk (float* left, float* right, int numSamples) noexcept;
    VANTREL_AUDIO_THREAD void runHostedStage (float* mid, float* side, int numSamples) noexcept;
    void updateLatency();
    void prepareInstance (HostedSlot& slot);

    //==============================================================================
    /** The plug-in step of a restore, on the message thread: loads the saved plug-in with its
        mode and states, or with none saved sets the mode and takes any hosted plug-in out. */
    void restorePlugin (HostingMode restoredMode, const juce::PluginDescription& description,
                        bool descriptionValid, const juce::MemoryBlock& state0, const juce::MemoryBlock& state1);

    // The instance exchange and the status line (message thread)
    void swapInstances (std::array<HostedSlot, 2>& newSlots, int count, HostingMode newMode);
    void setStatusText (const juce::String& text);

    //==============================================================================
    // Proxy parameters (binding and name updates on the message thread)
    void updateProxyNames();
    ProxyParam* findProxyParam (juce::AudioProcessor* instance, int parameterIndex) const;
    bool isHostSettled() const;
    void announceNameChange();
    // Does no range check of its own: slot must be 0 or 1 and index 0 to 127.
    ProxyParam* getProxy (int slot, int index) const { return proxies[(size_t) slot][(size_t) index]; }

    //==============================================================================
    // AudioProcessorListener: notifications from hosted instances, on any thread
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // AudioProcessorValueTreeState::Listener, for "ms" only
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Message thread
    void handleAsyncUpdate() override;
    // Started at 100 ms as the constructor's second-last step, after the weak reference's shared
    // pointer exists.
    void timerCallback() override;

    // Loading steps (message thread)
    void createNextInstance (int generation, int slot);
    juce::AudioPluginFormat* findFormatForDescription() const;
    void instanceCreated (int generation, int slot, std::unique_ptr<juce::AudioPluginInstance> instance,
                          const juce::String& error);
    void finishLoading (int generation);
    bool checkInstanceLayout (HostedSlot& slot, HostingMode loadMode, juce::String& error);

    juce::MemoryBlock getSlotStateBlock (int slot) const;
    bool mayReachHostedInstance() const;
    void runDeveloperLoadSwitch();
    void detachFromHostedInstances();

    //==============================================================================
    std::atomic<bool> namesPending { false };
    std::atomic<uint32_t> stateSetTime { 0 };
    std::atomic<uint32_t> lastProcessTime { 0 };

    // These pointers are looked up once in the constructor, so reading a value later needs no
    // search by ID. They point into apvts and are not owned here.
    std::atomic<float>* inMidParam = nullptr;
    std::atomic<float>* inSideParam = nullptr;
    std::atomic<float>* outMidParam = nullptr;
    std::atomic<float>* outSideParam = nullptr;
    std::atomic<float>* listenParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* msParam = nullptr;

    std::atomic<bool> msState { true };
    juce::RangedAudioParameter* bypassParameter = nullptr;
    // Not owned: addParameter hands each proxy to the base class, which outlives this class's
    // destructor body, so unbinding them there is still valid. Never delete them here.
    std::array<std::array<ProxyParam*, proxiesPerSlot>, 2> proxies {};
    ListMarker* listMarker = nullptr;

    juce::SpinLock slotLock;
    std::array<HostedSlot, 2> slots;
    int activeMode = Stereo;
    std::array<std::atomic<int>, 2> alignDelay {};

    // The live instances as seen by notifications that may arrive on any thread.
    std::array<std::atomic<juce::AudioProcessor*>, 2> liveInstances {};
    juce::PluginDescription currentDescription;
    int loadGeneration = 0;
    PendingLoad pending;
    bool loading = false;
    // Whether host threads must hold the message thread: only while a plug-in is hosted.
    HostCallGate hostCalls;
    // Restores posted from host threads that the message thread has not run yet.
    std::atomic<int> deferredRestores { 0 };

    double sampleRate = 44100.0;
    int maxBlockSize = 512;
    std::atomic<bool> prepared { false };
    juce::AudioBuffer<float> midSideBuffer;
    juce::AudioBuffer<float> dryBuffer;
    juce::MidiBuffer emptyMidi;
    std::array<DelayLine, 2> dryDelay;
    std::array<DelayLine, 2> alignLines;
    DelayLine msRampDelay;
    std::vector<float> msRamp;
    std::vector<float> msRampDelayed;
    juce::SmoothedValue<float> inMid, inSide, outMid, outSide, bypassMix, msMix;

    // Engine, audio thread. The chunk's values of the five gain ramps (in, out, bypass) while any
    // of them moves: gainRampCount rows of maxBlockSize, sized in prepareToPlay. The last decibel
    // value of each gain parameter and its gain.
    static constexpr int gainRampCount = 5;
    std::vector<float> gainRampValues;
    struct LastGain { float decibels = std::numeric_limits<float>::quiet_NaN(); float gain = 0.0f; };
    std::array<LastGain, 4> lastGains {};

    // juce::String cannot be a std::atomic: the status line is swapped under a short lock.
    juce::String statusText;
    // Mutable so that the const getStatusText can lock it.
    mutable juce::SpinLock statusLock;

    // Provides masterReference, which the destructor clears so that posted calls find null in
    // place of a deleted processor.
    JUCE_DECLARE_WEAK_REFERENCEABLE (VantrelProcessor)
    JUCE_DECLARE_NON_COPYABLE (VantrelProcessor)
};

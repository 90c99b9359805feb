#pragma once

#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"

// The one way tests and benchmarks reach inside the processor: its slots and their lock, the
// pending load, the engine's buffers, lines and ramps, and the steps a host or the message thread
// would run.
namespace testsupport
{
    class ProcessorAccess
    {
    public:
        using P = VantrelProcessor;

        // Hosted instances, loading and the exchange
        static juce::SpinLock& slotLock (P& p)                         { return p.slotLock; }
        static std::array<HostedSlot, 2>& slots (P& p)                 { return p.slots; }
        static int& activeMode (P& p)                                  { return p.activeMode; }
        static PendingLoad& pending (P& p)                             { return p.pending; }
        static bool& loading (P& p)                                    { return p.loading; }
        static int& loadGeneration (P& p)                              { return p.loadGeneration; }
        static juce::PluginDescription& currentDescription (P& p)      { return p.currentDescription; }
        static void prepareInstance (P& p, HostedSlot& slot)           { p.prepareInstance (slot); }
        static void swapInstances (P& p, std::array<HostedSlot, 2>& newSlots, int count, HostingMode newMode)
        {
            p.swapInstances (newSlots, count, newMode);
        }
        static void setStatusText (P& p, const juce::String& text)     { p.setStatusText (text); }
        static void restorePlugin (P& p, HostingMode restoredMode, const juce::PluginDescription& description,
                                   bool descriptionValid, const juce::MemoryBlock& state0, const juce::MemoryBlock& state1)
        {
            p.restorePlugin (restoredMode, description, descriptionValid, state0, state1);
        }

        // Engine
        static void processMidSideChunk (P& p, float* left, float* right, int n) { p.processMidSideChunk (left, right, n); }
        static void runHostedStage (P& p, float* mid, float* side, int n)        { p.runHostedStage (mid, side, n); }
        static void updateLatency (P& p)                               { p.updateLatency(); }
        static std::array<std::atomic<int>, 2>& alignDelay (P& p)      { return p.alignDelay; }
        static double& sampleRate (P& p)                               { return p.sampleRate; }
        static int& maxBlockSize (P& p)                                { return p.maxBlockSize; }
        static std::atomic<bool>& prepared (P& p)                      { return p.prepared; }
        static juce::AudioBuffer<float>& midSideBuffer (P& p)          { return p.midSideBuffer; }
        static juce::AudioBuffer<float>& dryBuffer (P& p)              { return p.dryBuffer; }
        static std::vector<float>& msRamp (P& p)                       { return p.msRamp; }
        static std::vector<float>& msRampDelayed (P& p)                { return p.msRampDelayed; }

        // Parameters
        static std::atomic<float>* inMidParam (P& p)                   { return p.inMidParam; }
        static std::atomic<float>* inSideParam (P& p)                  { return p.inSideParam; }
        static std::atomic<float>* outMidParam (P& p)                  { return p.outMidParam; }
        static std::atomic<float>* outSideParam (P& p)                 { return p.outSideParam; }
        static std::atomic<float>* listenParam (P& p)                  { return p.listenParam; }
        static std::atomic<float>* bypassParam (P& p)                  { return p.bypassParam; }
        static std::atomic<float>* msParam (P& p)                      { return p.msParam; }
        static std::atomic<bool>& msState (P& p)                       { return p.msState; }

        // Proxies and their names
        static ProxyParam* getProxy (P& p, int slot, int index)        { return p.getProxy (slot, index); }
        static ListMarker* listMarker (P& p)                           { return p.listMarker; }
        static void updateProxyNames (P& p)                            { p.updateProxyNames(); }
        static bool isHostSettled (P& p)                               { return p.isHostSettled(); }
        static std::atomic<bool>& namesPending (P& p)                  { return p.namesPending; }
        static std::atomic<uint32_t>& stateSetTime (P& p)              { return p.stateSetTime; }
        static std::atomic<uint32_t>& lastProcessTime (P& p)           { return p.lastProcessTime; }
    };
}

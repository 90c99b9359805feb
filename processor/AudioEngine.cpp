#include "processor/VantrelProcessor.h"

#include "processor/MessageThreadLock.h"
#include "processor/Parameters.h"

#include <algorithm>

namespace
{
    constexpr double rampSeconds = 0.02;

    float targetOf (const std::atomic<float>* raw) noexcept { return raw->load (std::memory_order_relaxed); }
    float switchTarget (const std::atomic<float>* raw) noexcept { return targetOf (raw) > 0.5f ? 1.0f : 0.0f; }

}

//==============================================================================
void VantrelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const ScopedMessageThreadLock messageThreadLock;

    sampleRate = newSampleRate;
    maxBlockSize = std::max (1, maximumExpectedSamplesPerBlock);

    midSideBuffer.setSize (2, maxBlockSize);
    dryBuffer.setSize (2, maxBlockSize);

    for (auto* line : { &dryDelay[0], &dryDelay[1], &alignLines[0], &alignLines[1], &msRampDelay })
        line->prepare();

    msRamp.assign ((size_t) maxBlockSize, 0.0f);
    msRampDelayed.assign ((size_t) maxBlockSize, 0.0f);

    auto resetRamp = [this] (juce::SmoothedValue<float>& ramp, float value)
    {
        ramp.reset (sampleRate, rampSeconds);
        ramp.setCurrentAndTargetValue (value);
    };

    resetRamp (inMid, dbToGain (targetOf (inMidParam)));
    resetRamp (inSide, dbToGain (targetOf (inSideParam)));
    resetRamp (outMid, dbToGain (targetOf (outMidParam)));
    resetRamp (outSide, dbToGain (targetOf (outSideParam)));
    resetRamp (bypassMix, switchTarget (bypassParam));
    resetRamp (msMix, switchTarget (msParam));

    std::fill (msRampDelay.buffer.begin(), msRampDelay.buffer.end(), msMix.getCurrentValue());

    {
        const juce::SpinLock::ScopedLockType lock (slotLock);

        for (int i = 0; i < slotCount; ++i)
        {
            auto& slot = slots[(size_t) i];

            if (slot.instance != nullptr)
                prepareInstance (slot);
        }
    }

    prepared = true;
    updateLatency();
}

void VantrelProcessor::releaseResources()
{
    const ScopedMessageThreadLock messageThreadLock;
    const juce::SpinLock::ScopedLockType lock (slotLock);

    for (int i = 0; i < slotCount; ++i)
        if (auto& instance = slots[(size_t) i].instance)
            instance->releaseResources();

    prepared = false;
}

void VantrelProcessor::prepareInstance (HostedSlot& slot)
{
    auto& instance = *slot.instance;

    // A hosted VST3 instance that is still active ignores a preparation whose rate and block size
    // it already knows (they are set just below), and would go on with buffers for its old block
    // size. That happens to an instance loaded while the processor was released. Releasing it
    // first makes every preparation take effect; releasing an unprepared instance does nothing.
    instance.releaseResources();
    instance.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    instance.setNonRealtime (isNonRealtime());
    instance.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    instance.prepareToPlay (sampleRate, maxBlockSize);

    const int channels = std::max ({ 2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels() });

    if (slot.channelBuffer.getNumChannels() != channels || slot.channelBuffer.getNumSamples() != maxBlockSize)
        slot.channelBuffer.setSize (channels, maxBlockSize, false, true, false);
}

//==============================================================================
void VantrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    lastProcessTime = juce::Time::getMillisecondCounter();
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    // Before the first preparation the work buffers are empty: rather than write past them, the
    // host's audio is left as it is.
    if (midSideBuffer.getNumSamples() < maxBlockSize || dryBuffer.getNumSamples() < maxBlockSize
        || (int) msRamp.size() < maxBlockSize || (int) msRampDelayed.size() < maxBlockSize)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int pos = 0; pos < numSamples; pos += maxBlockSize)
        processMidSideChunk (left + pos, right + pos, std::min (maxBlockSize, numSamples - pos));
}

void VantrelProcessor::processMidSideChunk (float* L, float* R, int n) noexcept
{
    const int latency = totalLatency.load();

    float* dryL = dryBuffer.getWritePointer (0);
    float* dryR = dryBuffer.getWritePointer (1);
    std::copy (L, L + n, dryL);
    std::copy (R, R + n, dryR);
    dryDelay[0].process (dryL, n, latency);
    dryDelay[1].process (dryR, n, latency);

    msMix.setTargetValue (switchTarget (msParam));
    for (int i = 0; i < n; ++i)
        msRamp[(size_t) i] = msMix.getNextValue();
    std::copy (msRamp.begin(), msRamp.begin() + n, msRampDelayed.begin());
    msRampDelay.process (msRampDelayed.data(), n, latency);

    inMid.setTargetValue (dbToGain (targetOf (inMidParam)));
    inSide.setTargetValue (dbToGain (targetOf (inSideParam)));

    float* mid = midSideBuffer.getWritePointer (0);
    float* side = midSideBuffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float m = msRamp[(size_t) i];
        mid[i] = (((L[i] + R[i]) * 0.5f - L[i]) * m + L[i]) * inMid.getNextValue();
        side[i] = (((L[i] - R[i]) * 0.5f - R[i]) * m + R[i]) * inSide.getNextValue();
    }

    // Hosted stage: only ever try the lock; a busy lock passes the chunk on without the plug-in.
    {
        const juce::SpinLock::ScopedTryLockType lock (slotLock);

        if (lock.isLocked() && prepared.load())
        {
            if (activeMode == Stereo && slotCount == 1 && slots[0].instance != nullptr
                && slots[0].channelBuffer.getNumSamples() >= n)
            {
                auto& slot = slots[0];
                juce::AudioBuffer<float> view (slot.channelBuffer.getArrayOfWritePointers(),
                                               slot.channelBuffer.getNumChannels(), n);
                view.clear();
                view.copyFrom (0, 0, mid, n);
                view.copyFrom (1, 0, side, n);

                slot.instance->setPlayHead (getPlayHead());
                emptyMidi.clear();
                slot.instance->processBlock (view, emptyMidi);

                std::copy (view.getReadPointer (0), view.getReadPointer (0) + n, mid);
                std::copy (view.getReadPointer (1), view.getReadPointer (1) + n, side);
            }
            else if (activeMode == DualMono && slotCount == 2)
            {
                float* signals[2] = { mid, side };

                for (size_t s = 0; s < 2; ++s)
                {
                    auto& slot = slots[s];

                    if (slot.instance == nullptr || slot.channelBuffer.getNumSamples() < n)
                        continue;

                    float* x = signals[s];
                    juce::AudioBuffer<float> view (slot.channelBuffer.getArrayOfWritePointers(),
                                                   slot.channelBuffer.getNumChannels(), n);
                    view.clear();

                    for (int ch = 0; ch < std::min (slot.numIns, view.getNumChannels()); ++ch)
                        view.copyFrom (ch, 0, x, n);

                    slot.instance->setPlayHead (getPlayHead());
                    emptyMidi.clear();
                    slot.instance->processBlock (view, emptyMidi);

                    const float* out0 = view.getReadPointer (0);

                    if (slot.numOuts < 2)
                    {
                        std::copy (out0, out0 + n, x);
                    }
                    else
                    {
                        const float* out1 = view.getReadPointer (1);
                        for (int i = 0; i < n; ++i)
                            x[i] = (out0[i] + out1[i]) * 0.5f;
                    }

                    alignLines[s].process (x, n, alignDelay[s].load());
                }
            }
        }
    }

    const int listen = juce::roundToInt (targetOf (listenParam));
    outMid.setTargetValue (listen == ListenSide ? 0.0f : dbToGain (targetOf (outMidParam)));
    outSide.setTargetValue (listen == ListenMid ? 0.0f : dbToGain (targetOf (outSideParam)));
    bypassMix.setTargetValue (switchTarget (bypassParam));

    for (int i = 0; i < n; ++i)
    {
        const float gM = outMid.getNextValue();
        const float gS = outSide.getNextValue();
        const float e = bypassMix.getNextValue();
        const float a = msRampDelayed[(size_t) i];

        const float M = gM * mid[i];
        const float S = gS * side[i];
        const float wetL = M + a * S;
        const float wetR = (M - (S + S)) * a + S;

        L[i] = (dryL[i] - wetL) * e + wetL;
        R[i] = (dryR[i] - wetR) * e + wetR;
    }
}

//==============================================================================
double VantrelProcessor::getTailLengthSeconds() const
{
    double tail = 0.0;
    const juce::SpinLock::ScopedTryLockType lock (slotLock);

    if (lock.isLocked())
        for (int i = 0; i < slotCount; ++i)
            if (auto& instance = slots[(size_t) i].instance)
                tail = std::max (tail, instance->getTailLengthSeconds());

    return tail;
}

void VantrelProcessor::updateLatency()
{
    int latencies[2] = { 0, 0 };

    for (int i = 0; i < std::min (slotCount, 2); ++i)
        if (auto& instance = slots[(size_t) i].instance)
            latencies[i] = juce::jlimit (0, maxReportedLatency, instance->getLatencySamples());

    const int total = std::max (latencies[0], latencies[1]);
    const bool aligned = slotCount >= 2;

    alignDelay[0].exchange (aligned ? total - latencies[0] : 0);
    alignDelay[1].exchange (aligned ? total - latencies[1] : 0);
    totalLatency.exchange (total);

    setLatencySamples (total);
}

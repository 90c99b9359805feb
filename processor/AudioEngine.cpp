#include "processor/VantrelProcessor.h"

#include "processor/Parameters.h"

#include <algorithm>

namespace
{
    constexpr double rampSeconds = 0.02;

    // slotCount bounded by the two slots there are.
    int liveSlots (int slotCount) noexcept { return juce::jlimit (0, 2, slotCount); }

    float targetOf (const std::atomic<float>* raw) noexcept { return raw->load (std::memory_order_relaxed); }
    float switchTarget (const std::atomic<float>* raw) noexcept { return targetOf (raw) > 0.5f ? 1.0f : 0.0f; }

    // A ramp ignores a target approximately equal to the one it has (the framework's own check
    // here is for equality only).
    void retarget (juce::SmoothedValue<float>& ramp, float target) noexcept
    {
        if (! juce::approximatelyEqual (target, ramp.getTargetValue()))
            ramp.setTargetValue (target);
    }

    // The next n values of a ramp, exactly those of n calls of getNextValue. A moving ramp is
    // stepped in a local copy, so that its state stays in registers.
    void takeRampValues (juce::SmoothedValue<float>& ramp, float* values, int n) noexcept
    {
        if (! ramp.isSmoothing())
        {
            std::fill (values, values + n, ramp.getTargetValue());
            return;
        }

        auto stepped = ramp;
        for (int i = 0; i < n; ++i)
            values[i] = stepped.getNextValue();
        ramp = stepped;
    }

    // The encoder and decoder, once with gains that stay put for the chunk (constants, so that
    // the loop vectorises) and once with moving gains stepped per sample in local copies of their
    // ramps. Both do the same operations in the same order. The pointers never overlap: the host's
    // two channels and the engine's own buffers.
    void encodeSteady (const float* __restrict L, const float* __restrict R, const float* __restrict msRamp,
                       float* __restrict mid, float* __restrict side, int n, float gMid, float gSide) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = msRamp[i];
            mid[i] = (((L[i] + R[i]) * 0.5f - L[i]) * m + L[i]) * gMid;
            side[i] = (((L[i] - R[i]) * 0.5f - R[i]) * m + R[i]) * gSide;
        }
    }

    void encodeMoving (const float* __restrict L, const float* __restrict R, const float* __restrict msRamp,
                       float* __restrict mid, float* __restrict side, int n,
                       juce::SmoothedValue<float>& inMid, juce::SmoothedValue<float>& inSide) noexcept
    {
        auto gMid = inMid;
        auto gSide = inSide;

        for (int i = 0; i < n; ++i)
        {
            const float m = msRamp[i];
            mid[i] = (((L[i] + R[i]) * 0.5f - L[i]) * m + L[i]) * gMid.getNextValue();
            side[i] = (((L[i] - R[i]) * 0.5f - R[i]) * m + R[i]) * gSide.getNextValue();
        }

        inMid = gMid;
        inSide = gSide;
    }

    inline void decodeSample (float& L, float& R, float dryL, float dryR, float mid, float side, float a,
                              float gM, float gS, float e) noexcept
    {
        const float M = gM * mid;
        const float S = gS * side;
        const float wetL = M + a * S;
        const float wetR = (M - (S + S)) * a + S;

        L = (dryL - wetL) * e + wetL;
        R = (dryR - wetR) * e + wetR;
    }

    // With dryIsOutput the dry signal is read from L and R themselves (dryL and dryR are unused).
    template <bool dryIsOutput>
    void decodeSteady (float* __restrict L, float* __restrict R, const float* __restrict dryL,
                       const float* __restrict dryR, const float* __restrict mid, const float* __restrict side,
                       const float* __restrict msRampDelayed, int n, float gM, float gS, float e) noexcept
    {
        for (int i = 0; i < n; ++i)
            decodeSample (L[i], R[i], dryIsOutput ? L[i] : dryL[i], dryIsOutput ? R[i] : dryR[i],
                          mid[i], side[i], msRampDelayed[i], gM, gS, e);
    }

    template <bool dryIsOutput>
    void decodeMoving (float* __restrict L, float* __restrict R, const float* __restrict dryL,
                       const float* __restrict dryR, const float* __restrict mid, const float* __restrict side,
                       const float* __restrict msRampDelayed, int n, juce::SmoothedValue<float>& outMid,
                       juce::SmoothedValue<float>& outSide, juce::SmoothedValue<float>& bypassMix) noexcept
    {
        auto gMid = outMid;
        auto gSide = outSide;
        auto bypass = bypassMix;

        for (int i = 0; i < n; ++i)
        {
            const float gM = gMid.getNextValue();
            const float gS = gSide.getNextValue();
            const float e = bypass.getNextValue();
            decodeSample (L[i], R[i], dryIsOutput ? L[i] : dryL[i], dryIsOutput ? R[i] : dryR[i],
                          mid[i], side[i], msRampDelayed[i], gM, gS, e);
        }

        outMid = gMid;
        outSide = gSide;
        bypassMix = bypass;
    }

    template <bool dryIsOutput>
    void decode (float* L, float* R, const float* dryL, const float* dryR, const float* mid, const float* side,
                 const float* msRampDelayed, int n, juce::SmoothedValue<float>& outMid,
                 juce::SmoothedValue<float>& outSide, juce::SmoothedValue<float>& bypassMix) noexcept
    {
        if (outMid.isSmoothing() || outSide.isSmoothing() || bypassMix.isSmoothing())
            decodeMoving<dryIsOutput> (L, R, dryL, dryR, mid, side, msRampDelayed, n, outMid, outSide, bypassMix);
        else
            decodeSteady<dryIsOutput> (L, R, dryL, dryR, mid, side, msRampDelayed, n, outMid.getTargetValue(),
                                       outSide.getTargetValue(), bypassMix.getTargetValue());
    }
}

//==============================================================================
bool VantrelProcessor::isAnyInstanceLive() const
{
    const juce::SpinLock::ScopedLockType lock (slotLock);
    return slotCount > 0;
}

void VantrelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The message thread is held only while a hosted instance can be reached: their preparation
    // and a load that prepares new ones must not overlap this.
    const HostCallGate::ScopedHostCall hostCall (hostCalls, [this] { return isAnyInstanceLive(); });

    sampleRate = newSampleRate;
    maxBlockSize = std::max (1, maximumExpectedSamplesPerBlock);

    midSideBuffer.setSize (2, maxBlockSize);
    dryBuffer.setSize (2, maxBlockSize);

    for (auto* line : { &dryDelay[0], &dryDelay[1], &alignLines[0], &alignLines[1], &msRampDelay })
        line->prepare();

    msRamp.assign ((size_t) maxBlockSize, 0.0f);
    msRampDelayed.assign ((size_t) maxBlockSize, 0.0f);

    // Room for what a hosted plug-in might write into its MIDI buffer, so that it never grows on
    // the audio thread.
    emptyMidi.ensureSize (4096);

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

        for (int i = 0; i < liveSlots (slotCount); ++i)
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
    const HostCallGate::ScopedHostCall hostCall (hostCalls, [this] { return isAnyInstanceLive(); });
    const juce::SpinLock::ScopedLockType lock (slotLock);

    for (int i = 0; i < liveSlots (slotCount); ++i)
        if (auto& instance = slots[(size_t) i].instance)
            instance->releaseResources();

    prepared = false;
}

void VantrelProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);

    // The framework's VST3 wrapper passes the processing mode on the audio thread before every
    // block, so the lock is only tried: an instance missed now is reached with the next block,
    // and every preparation passes the mode on as well.
    const juce::SpinLock::ScopedTryLockType lock (slotLock);

    if (lock.isLocked())
        for (int i = 0; i < liveSlots (slotCount); ++i)
            if (auto& instance = slots[(size_t) i].instance)
                if (instance->isNonRealtime() != isNonRealtime)
                    instance->setNonRealtime (isNonRealtime);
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

    // Without latency the delayed dry signal is the input itself and the decoder's ramp is the
    // encoder's: the delay lines still record both, but the copies into the work buffers, which
    // would come back unchanged, are left out.
    const bool delayed = latency > 0;
    float* dryL = dryBuffer.getWritePointer (0);
    float* dryR = dryBuffer.getWritePointer (1);

    if (delayed)
    {
        std::copy (L, L + n, dryL);
        std::copy (R, R + n, dryR);
        dryDelay[0].process (dryL, n, latency);
        dryDelay[1].process (dryR, n, latency);
    }
    else
    {
        dryDelay[0].process (L, n, 0);
        dryDelay[1].process (R, n, 0);
    }

    retarget (msMix, switchTarget (msParam));
    takeRampValues (msMix, msRamp.data(), n);

    const float* decoderRamp = msRamp.data();

    if (delayed)
    {
        std::copy (msRamp.begin(), msRamp.begin() + n, msRampDelayed.begin());
        msRampDelay.process (msRampDelayed.data(), n, latency);
        decoderRamp = msRampDelayed.data();
    }
    else
    {
        msRampDelay.process (msRamp.data(), n, 0);
    }

    retarget (inMid, dbToGain (targetOf (inMidParam)));
    retarget (inSide, dbToGain (targetOf (inSideParam)));

    float* mid = midSideBuffer.getWritePointer (0);
    float* side = midSideBuffer.getWritePointer (1);

    if (inMid.isSmoothing() || inSide.isSmoothing())
        encodeMoving (L, R, msRamp.data(), mid, side, n, inMid, inSide);
    else
        encodeSteady (L, R, msRamp.data(), mid, side, n, inMid.getTargetValue(), inSide.getTargetValue());

    runHostedStage (mid, side, n);

    const int listen = juce::roundToInt (targetOf (listenParam));
    retarget (outMid, listen == ListenSide ? 0.0f : dbToGain (targetOf (outMidParam)));
    retarget (outSide, listen == ListenMid ? 0.0f : dbToGain (targetOf (outSideParam)));
    retarget (bypassMix, switchTarget (bypassParam));

    if (delayed)
        decode<false> (L, R, dryL, dryR, mid, side, decoderRamp, n, outMid, outSide, bypassMix);
    else
        decode<true> (L, R, nullptr, nullptr, mid, side, decoderRamp, n, outMid, outSide, bypassMix);
}

void VantrelProcessor::runHostedStage (float* mid, float* side, int n) noexcept
{
    // Only ever try the lock: when it is busy the chunk passes on without the hosted plug-in.
    const juce::SpinLock::ScopedTryLockType lock (slotLock);

    if (! lock.isLocked() || ! prepared.load())
        return;

    // A slot whose buffer was sized for a shorter block (or never) is skipped rather than overrun.
    auto canRun = [n] (const HostedSlot& slot)
    {
        return slot.instance != nullptr && slot.channelBuffer.getNumChannels() >= 2
            && slot.channelBuffer.getNumSamples() >= n;
    };

    if (activeMode == Stereo && slotCount == 1)
    {
        auto& slot = slots[0];

        if (! canRun (slot))
            return;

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
        float* const signals[2] = { mid, side };

        for (size_t s = 0; s < 2; ++s)
        {
            auto& slot = slots[s];

            if (! canRun (slot))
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

//==============================================================================
double VantrelProcessor::getTailLengthSeconds() const
{
    double tail = 0.0;
    const juce::SpinLock::ScopedTryLockType lock (slotLock);

    if (lock.isLocked())
        for (int i = 0; i < liveSlots (slotCount); ++i)
            if (auto& instance = slots[(size_t) i].instance)
                tail = std::max (tail, instance->getTailLengthSeconds());

    return tail;
}

void VantrelProcessor::updateLatency()
{
    int latencies[2] = { 0, 0 };

    for (int i = 0; i < liveSlots (slotCount); ++i)
        if (auto& instance = slots[(size_t) i].instance)
            latencies[i] = juce::jlimit (0, maxReportedLatency, instance->getLatencySamples());

    const int total = std::max (latencies[0], latencies[1]);
    const bool aligned = slotCount >= 2;

    alignDelay[0].exchange (aligned ? total - latencies[0] : 0);
    alignDelay[1].exchange (aligned ? total - latencies[1] : 0);
    totalLatency.exchange (total);

    setLatencySamples (total);
}

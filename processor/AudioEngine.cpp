#include "processor/VantrelProcessor.h"

#include "processor/MessageThreadLock.h"
#include "processor/MidSideKernels.h"
#include "processor/Parameters.h"
#include "processor/RampBlock.h"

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

    // The controls of one chunk, once its ramps have been stepped and its delays run.
    struct ChunkControls
    {
        midside::EncoderControls encoder;
        midside::DecoderControls decoder;
    };

    midside::Control controlOf (const juce::SmoothedValue<float>& ramp, bool perSample, const float* values) noexcept
    {
        return perSample ? midside::Control::values (values) : midside::Control::constant (ramp.getTargetValue());
    }

    // The chunk in spans that end where one of the lines wraps, each with the write positions
    // of the lines, for an encoder that records its input and the M/S ramp as it passes. Every
    // line moves on by n samples.
    template <typename Body>
    void forEachRecordedSpan (DelayLine& left, DelayLine& right, DelayLine& ms, int n, Body&& body) noexcept
    {
        DelayLine* const lines[] = { &left, &right, &ms };

        for (int done = 0; done < n;)
        {
            int length = n - done;
            for (auto* line : lines)
                length = std::min (length, line->spaceBeforeWrap());

            if (length <= 0)
            {
                body (done, n - done, midside::Recording {}); // unprepared lines record nothing
                return;
            }

            body (done, length, midside::Recording { left.writePointer(), right.writePointer(), ms.writePointer() });

            for (auto* line : lines)
                line->advance (length);

            done += length;
        }
    }

    // A slot whose buffer was sized for a shorter block (or never) is skipped rather than overrun.
    bool canRunHosted (const HostedSlot& slot, int n) noexcept
    {
        return slot.instance != nullptr && slot.channelBuffer.getNumChannels() >= 2
            && slot.channelBuffer.getNumSamples() >= n;
    }
}

//==============================================================================
bool VantrelProcessor::mayReachHostedInstance() const
{
    // A restore posted from a host thread may load a plug-in at any moment, and until it has run
    // the state a save reads is not yet the restored one: the message-thread lock, taken behind
    // the posted restore, lets it run first.
    if (deferredRestores.load() > 0)
        return true;

    const juce::SpinLock::ScopedLockType lock (slotLock);
    return slotCount > 0;
}

void VantrelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The message thread is held only while a hosted instance can be reached: their preparation
    // and a load that prepares new ones must not overlap this.
    const HostCallGate::ScopedHostCall hostCall (hostCalls, [this] { return mayReachHostedInstance(); });

    sampleRate = newSampleRate;
    maxBlockSize = std::max (1, maximumExpectedSamplesPerBlock);

    midSideBuffer.setSize (2, maxBlockSize);
    dryBuffer.setSize (2, maxBlockSize);

    for (auto* line : { &dryDelay[0], &dryDelay[1], &alignLines[0], &alignLines[1], &msRampDelay })
        line->prepare();

    msRamp.assign ((size_t) maxBlockSize, 0.0f);
    msRampDelayed.assign ((size_t) maxBlockSize, 0.0f);
    gainRampValues.assign ((size_t) (gainRampCount * maxBlockSize), 0.0f);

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
    const HostCallGate::ScopedHostCall hostCall (hostCalls, [this] { return mayReachHostedInstance(); });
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
        || (int) msRamp.size() < maxBlockSize || (int) msRampDelayed.size() < maxBlockSize
        || (int) gainRampValues.size() < gainRampCount * maxBlockSize
        || dryDelay[0].buffer.empty() || dryDelay[1].buffer.empty() || msRampDelay.buffer.empty())
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int pos = 0; pos < numSamples; pos += maxBlockSize)
        processMidSideChunk (left + pos, right + pos, std::min (maxBlockSize, numSamples - pos));
}

void VantrelProcessor::processMidSideChunk (float* L, float* R, int n) noexcept
{
    const int latency = totalLatency.load();

    // The conversion from decibels is the dearest step of a steady chunk; the gain of an unchanged
    // value is the one computed before.
    auto gainOf = [this] (int index, const std::atomic<float>* raw)
    {
        auto& last = lastGains[(size_t) index];
        const float decibels = targetOf (raw);

        if (! (decibels == last.decibels))
            last = { decibels, dbToGain (decibels) };

        return last.gain;
    };

    // Every target is set before any ramp moves (also those of the decoder, which the per-sample
    // definition sets after the hosted stage): the ramps are independent of one another and of
    // the hosted plug-in, so no value changes.
    retarget (msMix, switchTarget (msParam));
    retarget (inMid, gainOf (0, inMidParam));
    retarget (inSide, gainOf (1, inSideParam));

    const int listen = juce::roundToInt (targetOf (listenParam));
    retarget (outMid, listen == ListenSide ? 0.0f : gainOf (2, outMidParam));
    retarget (outSide, listen == ListenMid ? 0.0f : gainOf (3, outSideParam));
    retarget (bypassMix, switchTarget (bypassParam));

    // The chunk's ramp values, all moving ramps in one pass. A steady ramp stays a constant for
    // the loops, except that with any gain moving all five gains come as values; the M/S ramp
    // comes as values whenever it has to pass through its delay line.
    const bool delayed = latency > 0;
    const bool msMoving = msMix.isSmoothing();
    const bool msValues = msMoving || delayed;
    const bool gainValues = inMid.isSmoothing() || inSide.isSmoothing() || outMid.isSmoothing()
                         || outSide.isSmoothing() || bypassMix.isSmoothing();

    juce::SmoothedValue<float>* const gains[gainRampCount] = { &inMid, &inSide, &outMid, &outSide, &bypassMix };
    float* gainRow[gainRampCount];
    rampblock::RampOutput ramps[rampblock::maxRamps];
    int numRamps = 0;

    for (int g = 0; g < gainRampCount; ++g)
        gainRow[g] = gainRampValues.data() + g * maxBlockSize;

    if (msValues)
        ramps[numRamps++] = { &msMix, msRamp.data() };

    if (gainValues)
        for (int g = 0; g < gainRampCount; ++g)
            ramps[numRamps++] = { gains[g], gainRow[g] };

    rampblock::takeValues (ramps, numRamps, n);

    ChunkControls c { { controlOf (msMix, msMoving, msRamp.data()), controlOf (inMid, gainValues, gainRow[0]),
                        controlOf (inSide, gainValues, gainRow[1]) },
                      { controlOf (msMix, msMoving, msRamp.data()), controlOf (outMid, gainValues, gainRow[2]),
                        controlOf (outSide, gainValues, gainRow[3]), controlOf (bypassMix, gainValues, gainRow[4]) } };

    // Delayed, the dry signal and the decoder's ramp come out of their delay lines; undelayed they
    // are the input and the encoder's ramp themselves, and the encoder records both into the
    // lines as it passes (the lines keep them for a later latency).
    midside::DryLeftRight dry { L, R };

    if (delayed)
    {
        float* dryL = dryBuffer.getWritePointer (0);
        float* dryR = dryBuffer.getWritePointer (1);
        dryDelay[0].process (L, dryL, n, latency);
        dryDelay[1].process (R, dryR, n, latency);
        msRampDelay.process (msRamp.data(), msRampDelayed.data(), n, latency);
        dry = { dryL, dryR };
        c.decoder.msMix = midside::Control::values (msRampDelayed.data());
    }

    const midside::LeftRight channels { L, R };

    {
        // Only ever try the lock: when it is busy the chunk passes on without the hosted plug-in.
        const juce::SpinLock::ScopedTryLockType lock (slotLock);

        if (lock.isLocked() && prepared.load())
        {
            const bool stereo = activeMode == Stereo && slotCount == 1 && canRunHosted (slots[0], n);

            if (stereo || (activeMode == DualMono && slotCount == 2))
            {
                // A stereo instance gets Mid and Side written straight into its own buffer.
                auto& buffer = stereo ? slots[0].channelBuffer : midSideBuffer;
                const midside::MidSide ms { buffer.getWritePointer (0), buffer.getWritePointer (1) };

                if (delayed)
                    midside::encode (channels, ms, c.encoder, n);
                else
                    forEachRecordedSpan (dryDelay[0], dryDelay[1], msRampDelay, n,
                                         [&] (int offset, int length, const midside::Recording& recording)
                                         {
                                             midside::encode (channels.from (offset), ms.from (offset),
                                                              c.encoder.from (offset), length, recording);
                                         });

                runHostedStage (ms.mid, ms.side, n);
                midside::decode (ms, dry, channels, c.decoder, n);
                return;
            }
        }
    }

    // Nothing hosted (or the lock busy): encoded and decoded in one pass.
    if (delayed)
        midside::encodeDecode (channels, dry, c.encoder, c.decoder, n);
    else
        forEachRecordedSpan (dryDelay[0], dryDelay[1], msRampDelay, n,
                             [&] (int offset, int length, const midside::Recording& recording)
        {
            midside::encodeDecode (channels.from (offset), dry.from (offset), c.encoder.from (offset),
                                   c.decoder.from (offset), length, recording);
        });
}

// Called with slotLock held. Mid and Side may already lie in a stereo instance's buffer, where
// the encoder put them.
void VantrelProcessor::runHostedStage (float* mid, float* side, int n) noexcept
{
    if (activeMode == Stereo && slotCount == 1)
    {
        auto& slot = slots[0];

        if (! canRunHosted (slot, n))
            return;

        juce::AudioBuffer<float> view (slot.channelBuffer.getArrayOfWritePointers(),
                                       slot.channelBuffer.getNumChannels(), n);

        // The instance's buffer is cleared except where Mid and Side are about to go.
        for (int ch = 2; ch < view.getNumChannels(); ++ch)
            view.clear (ch, 0, n);

        float* const channel0 = view.getWritePointer (0);
        float* const channel1 = view.getWritePointer (1);

        if (mid != channel0)
            std::copy (mid, mid + n, channel0);
        if (side != channel1)
            std::copy (side, side + n, channel1);

        slot.instance->setPlayHead (getPlayHead());
        emptyMidi.clear();
        slot.instance->processBlock (view, emptyMidi);

        if (mid != channel0)
            std::copy (channel0, channel0 + n, mid);
        if (side != channel1)
            std::copy (channel1, channel1 + n, side);
    }
    else if (activeMode == DualMono && slotCount == 2)
    {
        float* const signals[2] = { mid, side };

        for (size_t s = 0; s < 2; ++s)
        {
            auto& slot = slots[s];

            if (! canRunHosted (slot, n))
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

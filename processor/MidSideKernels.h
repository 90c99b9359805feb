#pragma once

/** The Mid/Side engine's arithmetic over whole chunks of samples, apart from the processor so that
    it can be tested and timed on its own.

    For every sample the functions do exactly these single-precision operations, in this order
    (m the encoder's matrix mix, a the decoder's, e the bypass mix):

        mid  = (((L + R) * 0.5 - L) * m + L) * midInputGain
        side = (((L - R) * 0.5 - R) * m + R) * sideInputGain
        M = midOutputGain * mid,  S = sideOutputGain * side
        wetL = M + a * S,         wetR = (M - (S + S)) * a + S
        L = (dryL - wetL) * e + wetL,  R = (dryR - wetR) * e + wetR

    The loops are laid out so that they vectorise; they never reorder or merge those operations,
    so the results are bit for bit those of a plain per-sample loop. No function allocates. */
namespace midside
{
    /** One control over a chunk: a value for each sample, or one value for the whole chunk. */
    struct Control
    {
        const float* perSample = nullptr; ///< one value per sample, or null when steady
        float steady = 0.0f;              ///< the value throughout, when perSample is null

        static Control constant (float value) noexcept { return { nullptr, value }; }
        static Control values (const float* perSampleValues) noexcept { return { perSampleValues, 0.0f }; }
        bool isSteady() const noexcept { return perSample == nullptr; }

        /** The same control from sample offset on. */
        Control from (int offset) const noexcept { return { perSample != nullptr ? perSample + offset : nullptr, steady }; }
    };

    /** What the encoder applies: the matrix mix (0 passes left and right through, 1 makes Mid and
        Side) and the two input gains. The gains are both steady or both per sample. */
    struct EncoderControls
    {
        Control msMix;
        Control midGain;
        Control sideGain;

        EncoderControls from (int offset) const noexcept
        {
            return { msMix.from (offset), midGain.from (offset), sideGain.from (offset) };
        }
    };

    /** What the decoder applies: the matrix mix the signal was encoded with (delayed with it), the
        two output gains (which carry the listen control) and the bypass mix (0 the decoded signal,
        1 the dry one). The three gains are all steady or all per sample. */
    struct DecoderControls
    {
        Control msMix;
        Control midGain;
        Control sideGain;
        Control bypassMix;

        DecoderControls from (int offset) const noexcept
        {
            return { msMix.from (offset), midGain.from (offset), sideGain.from (offset), bypassMix.from (offset) };
        }
    };

    /** A left and right channel. */
    struct LeftRight
    {
        float* left;
        float* right;

        LeftRight from (int offset) const noexcept { return { left + offset, right + offset }; }
    };

    /** The dry signal the bypass fades to. */
    struct DryLeftRight
    {
        const float* left;
        const float* right;

        DryLeftRight from (int offset) const noexcept { return { left + offset, right + offset }; }
    };

    /** A Mid (or left) and Side (or right) signal. */
    struct MidSide
    {
        float* mid;
        float* side;

        MidSide from (int offset) const noexcept { return { mid + offset, side + offset }; }
    };

    /** Where the encoder's input is written as it passes, for the delay lines that keep it: n
        samples each of the left and right input (both or neither) and of the matrix mix (or not). */
    struct Recording
    {
        float* left = nullptr;
        float* right = nullptr;
        float* msMix = nullptr;
    };

    /** Encodes n samples of left and right into mid and side. The input is left as it is. */
    void encode (LeftRight input, MidSide output, const EncoderControls& controls, int n,
                 const Recording& recording = {}) noexcept;

    /** Decodes n samples of mid and side into left and right and crossfades them to the dry signal.
        The dry signal may be the output channels themselves (each sample is read before it is
        overwritten) or buffers of their own. */
    void decode (MidSide input, DryLeftRight dry, LeftRight output, const DecoderControls& controls, int n) noexcept;

    /** Encodes and decodes with nothing in between, in place and in one pass: the results of encode
        followed by decode. Undelayed, the dry signal is the input (the channels themselves) and the
        decoder's matrix mix is the encoder's; delayed, the dry signal has buffers of its own and the
        decoder's mix comes per sample, and nothing is recorded. */
    void encodeDecode (LeftRight channels, DryLeftRight dry, const EncoderControls& encoder,
                       const DecoderControls& decoder, int n, const Recording& recording = {}) noexcept;
}

#include "processor/MidSideKernels.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <type_traits>

// Each loop is written once and compiled twice: for the baseline instruction set, and with AVX2
// where the processor has it (chosen once, at first use). AVX2 without FMA: the same additions and
// multiplications on wider registers, so both give the same bits.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define VANTREL_KERNEL_AVX2 1
 #define VANTREL_TARGET_AVX2 __attribute__ ((target ("avx2")))
#else
 #define VANTREL_KERNEL_AVX2 0
 #define VANTREL_TARGET_AVX2
#endif

#define VANTREL_INLINE inline __attribute__ ((always_inline))
#define VANTREL_INLINE_LAMBDA __attribute__ ((always_inline))

namespace midside
{
    namespace
    {
        // The loops go eight samples at a time in the compiler's generic vectors (one AVX2
        // register, or two of the baseline's), then one at a time: the same operations either
        // way, lane by lane. Explicit vectors rather than the compiler's own vectorisation keep
        // the loops free of run-time overlap checks and of copies split off into library calls.
        using Vec = float __attribute__ ((vector_size (32)));

        // Every function that takes or returns a Vec is inlined, so no call passes one.
       #if defined(__GNUC__) && ! defined(__clang__)
        #pragma GCC diagnostic ignored "-Wpsabi"
       #endif
        constexpr int lanes = (int) (sizeof (Vec) / sizeof (float));

        template <typename T>
        VANTREL_INLINE T load (const float* p) noexcept
        {
            if constexpr (std::is_same_v<T, float>)
            {
                return *p;
            }
            else
            {
                T v;
                std::memcpy (&v, p, sizeof v);
                return v;
            }
        }

        template <typename T>
        VANTREL_INLINE void store (float* p, T v) noexcept
        {
            if constexpr (std::is_same_v<T, float>)
                *p = v;
            else
                std::memcpy (p, &v, sizeof v);
        }

        template <typename T>
        VANTREL_INLINE T splat (float v) noexcept
        {
            if constexpr (std::is_same_v<T, float>)
                return v;
            else
                return T {} + v;
        }

        // A control's value at sample i: its steady value, or its own values from sample i on.
        template <typename T, bool steady>
        VANTREL_INLINE T at (const Control& c, int i) noexcept
        {
            if constexpr (steady)
                return splat<T> (c.steady);
            else
                return load<T> (c.perSample + i);
        }

        template <typename T>
        VANTREL_INLINE T encodeMid (T l, T r, T m, T gain) noexcept
        {
            return (((l + r) * 0.5f - l) * m + l) * gain;
        }

        template <typename T>
        VANTREL_INLINE T encodeSide (T l, T r, T m, T gain) noexcept
        {
            return (((l - r) * 0.5f - r) * m + r) * gain;
        }

        template <typename T>
        VANTREL_INLINE void decodeAt (T mid, T side, T dryL, T dryR, T a, T gM, T gS, T e, float* outL,
                                      float* outR) noexcept
        {
            const T M = gM * mid;
            const T S = gS * side;
            const T wetL = M + a * S;
            const T wetR = (M - (S + S)) * a + S;
            store (outL, (dryL - wetL) * e + wetL);
            store (outR, (dryR - wetR) * e + wetR);
        }

        // Samples 0..n-1, eight at a time and then one at a time.
        template <typename Step>
        VANTREL_INLINE void forEachSample (int n, Step&& step) noexcept
        {
            int i = 0;
            for (; i + lanes <= n; i += lanes)
                step (Vec {}, i);
            for (; i < n; ++i)
                step (0.0f, i);
        }

        //==============================================================================
        // The loops' arguments are copied into locals, so that no store can change them.
        template <bool msSteady, bool gainsSteady, bool record, bool recordMs>
        VANTREL_INLINE void encodeLoop (LeftRight in, MidSide out, EncoderControls c, Recording rec, int n) noexcept
        {
            forEachSample (n, [=] (auto type, int i) VANTREL_INLINE_LAMBDA
            {
                using T = decltype (type);
                const T l = load<T> (in.left + i), r = load<T> (in.right + i);
                const T m = at<T, msSteady> (c.msMix, i);

                if constexpr (record)
                {
                    store (rec.left + i, l);
                    store (rec.right + i, r);
                }

                if constexpr (recordMs)
                    store (rec.msMix + i, m);

                store (out.mid + i, encodeMid (l, r, m, at<T, gainsSteady> (c.midGain, i)));
                store (out.side + i, encodeSide (l, r, m, at<T, gainsSteady> (c.sideGain, i)));
            });
        }

        // With dryIsOutput the dry signal is read from the output channels before they are written.
        template <bool msSteady, bool gainsSteady, bool dryIsOutput>
        VANTREL_INLINE void decodeLoop (MidSide in, DryLeftRight dry, LeftRight out, DecoderControls c, int n) noexcept
        {
            forEachSample (n, [=] (auto type, int i) VANTREL_INLINE_LAMBDA
            {
                using T = decltype (type);
                const T dl = load<T> ((dryIsOutput ? out.left : dry.left) + i);
                const T dr = load<T> ((dryIsOutput ? out.right : dry.right) + i);
                decodeAt (load<T> (in.mid + i), load<T> (in.side + i), dl, dr, at<T, msSteady> (c.msMix, i),
                          at<T, gainsSteady> (c.midGain, i), at<T, gainsSteady> (c.sideGain, i),
                          at<T, gainsSteady> (c.bypassMix, i), out.left + i, out.right + i);
            });
        }

        // Undelayed, the decoder's matrix mix is the encoder's and the dry signal is the input,
        // which may be recorded; delayed, both come from buffers of their own.
        template <bool msSteady, bool gainsSteady, bool delayed, bool record, bool recordMs>
        VANTREL_INLINE void encodeDecodeLoop (LeftRight io, DryLeftRight dry, EncoderControls enc, DecoderControls dec,
                                              Recording rec, int n) noexcept
        {
            static_assert (! (delayed && record), "a delayed signal has been recorded by its delay lines");

            forEachSample (n, [=] (auto type, int i) VANTREL_INLINE_LAMBDA
            {
                using T = decltype (type);
                const T l = load<T> (io.left + i), r = load<T> (io.right + i);
                const T m = at<T, msSteady> (enc.msMix, i);

                if constexpr (record)
                {
                    store (rec.left + i, l);
                    store (rec.right + i, r);
                }

                if constexpr (recordMs)
                    store (rec.msMix + i, m);

                const T mid = encodeMid (l, r, m, at<T, gainsSteady> (enc.midGain, i));
                const T side = encodeSide (l, r, m, at<T, gainsSteady> (enc.sideGain, i));
                T a = m, dl = l, dr = r;

                if constexpr (delayed)
                {
                    a = load<T> (dec.msMix.perSample + i);
                    dl = load<T> (dry.left + i);
                    dr = load<T> (dry.right + i);
                }

                decodeAt (mid, side, dl, dr, a, at<T, gainsSteady> (dec.midGain, i), at<T, gainsSteady> (dec.sideGain, i),
                          at<T, gainsSteady> (dec.bypassMix, i), io.left + i, io.right + i);
            });
        }

        //==============================================================================
        // Dispatch on which controls are steady, inlined into each instruction-set variant.
        VANTREL_INLINE bool gainsSteady (const Control& a, const Control& b) noexcept
        {
            jassert (a.isSteady() == b.isSteady());
            return a.isSteady() && b.isSteady();
        }

        VANTREL_INLINE void encodeAny (LeftRight in, MidSide out, const EncoderControls& c, int n,
                                       const Recording& rec) noexcept
        {
            const bool msSteady = c.msMix.isSteady();
            const bool gSteady = gainsSteady (c.midGain, c.sideGain);
            jassert (rec.left != nullptr || rec.msMix == nullptr);

#define VANTREL_ENCODE(MS, G, REC, REC_MS) encodeLoop<MS, G, REC, REC_MS> (in, out, c, rec, n)
#define VANTREL_ENCODE_MS_G(REC, REC_MS) \
    if (msSteady) { if (gSteady) VANTREL_ENCODE (true, true, REC, REC_MS); else VANTREL_ENCODE (true, false, REC, REC_MS); } \
    else          { if (gSteady) VANTREL_ENCODE (false, true, REC, REC_MS); else VANTREL_ENCODE (false, false, REC, REC_MS); }

            if (rec.left == nullptr)
            {
                VANTREL_ENCODE_MS_G (false, false)
            }
            else if (rec.msMix == nullptr)
            {
                VANTREL_ENCODE_MS_G (true, false)
            }
            else
            {
                VANTREL_ENCODE_MS_G (true, true)
            }
#undef VANTREL_ENCODE_MS_G
#undef VANTREL_ENCODE
        }

        VANTREL_INLINE void decodeAny (MidSide in, DryLeftRight dry, LeftRight out, const DecoderControls& c,
                                       int n) noexcept
        {
            const bool msSteady = c.msMix.isSteady();
            const bool gSteady = gainsSteady (c.midGain, c.sideGain) && c.bypassMix.isSteady();
            jassert (c.bypassMix.isSteady() == c.midGain.isSteady());
            const bool dryIsOutput = dry.left == out.left;

#define VANTREL_DECODE(MS, G, DRY) \
    decodeLoop<MS, G, DRY> (in, dry, out, c, n)

            if (dryIsOutput)
            {
                if (msSteady) { if (gSteady) VANTREL_DECODE (true, true, true); else VANTREL_DECODE (true, false, true); }
                else          { if (gSteady) VANTREL_DECODE (false, true, true); else VANTREL_DECODE (false, false, true); }
            }
            else
            {
                if (msSteady) { if (gSteady) VANTREL_DECODE (true, true, false); else VANTREL_DECODE (true, false, false); }
                else          { if (gSteady) VANTREL_DECODE (false, true, false); else VANTREL_DECODE (false, false, false); }
            }
#undef VANTREL_DECODE
        }

        VANTREL_INLINE void encodeDecodeAny (LeftRight io, DryLeftRight dry, const EncoderControls& enc,
                                             const DecoderControls& dec, int n, const Recording& rec) noexcept
        {
            const bool delayed = dry.left != io.left;
            jassert (! delayed || rec.left == nullptr);
            jassert (rec.left != nullptr || rec.msMix == nullptr);
            jassert (delayed || (enc.msMix.isSteady() == dec.msMix.isSteady()));
            const bool msSteady = enc.msMix.isSteady();
            const bool gSteady = gainsSteady (enc.midGain, enc.sideGain) && gainsSteady (dec.midGain, dec.sideGain)
                              && dec.bypassMix.isSteady();
            jassert (enc.midGain.isSteady() == dec.midGain.isSteady() && dec.midGain.isSteady() == dec.bypassMix.isSteady());

#define VANTREL_ENCODE_DECODE(MS, G, DELAYED, REC, REC_MS) \
    encodeDecodeLoop<MS, G, DELAYED, REC, REC_MS> (io, dry, enc, dec, rec, n)
#define VANTREL_ENCODE_DECODE_MS_G(DELAYED, REC, REC_MS) \
    if (msSteady) { if (gSteady) VANTREL_ENCODE_DECODE (true, true, DELAYED, REC, REC_MS); else VANTREL_ENCODE_DECODE (true, false, DELAYED, REC, REC_MS); } \
    else          { if (gSteady) VANTREL_ENCODE_DECODE (false, true, DELAYED, REC, REC_MS); else VANTREL_ENCODE_DECODE (false, false, DELAYED, REC, REC_MS); }

            if (delayed)
            {
                VANTREL_ENCODE_DECODE_MS_G (true, false, false)
            }
            else if (rec.left == nullptr)
            {
                VANTREL_ENCODE_DECODE_MS_G (false, false, false)
            }
            else if (rec.msMix == nullptr)
            {
                VANTREL_ENCODE_DECODE_MS_G (false, true, false)
            }
            else
            {
                VANTREL_ENCODE_DECODE_MS_G (false, true, true)
            }
#undef VANTREL_ENCODE_DECODE_MS_G
#undef VANTREL_ENCODE_DECODE
        }

        //==============================================================================
        void encodeBaseline (LeftRight in, MidSide out, const EncoderControls& c, int n, const Recording& rec) noexcept
        {
            encodeAny (in, out, c, n, rec);
        }

        void decodeBaseline (MidSide in, DryLeftRight dry, LeftRight out, const DecoderControls& c, int n) noexcept
        {
            decodeAny (in, dry, out, c, n);
        }

        void encodeDecodeBaseline (LeftRight io, DryLeftRight dry, const EncoderControls& enc,
                                   const DecoderControls& dec, int n, const Recording& rec) noexcept
        {
            encodeDecodeAny (io, dry, enc, dec, n, rec);
        }

       #if VANTREL_KERNEL_AVX2
        VANTREL_TARGET_AVX2 void encodeAvx2 (LeftRight in, MidSide out, const EncoderControls& c, int n,
                                             const Recording& rec) noexcept
        {
            encodeAny (in, out, c, n, rec);
        }

        VANTREL_TARGET_AVX2 void decodeAvx2 (MidSide in, DryLeftRight dry, LeftRight out, const DecoderControls& c,
                                             int n) noexcept
        {
            decodeAny (in, dry, out, c, n);
        }

        VANTREL_TARGET_AVX2 void encodeDecodeAvx2 (LeftRight io, DryLeftRight dry, const EncoderControls& enc,
                                                   const DecoderControls& dec, int n, const Recording& rec) noexcept
        {
            encodeDecodeAny (io, dry, enc, dec, n, rec);
        }

        const bool hasAvx2 = __builtin_cpu_supports ("avx2");
       #else
        constexpr bool hasAvx2 = false;
       #endif
    }

    void encode (LeftRight input, MidSide output, const EncoderControls& controls, int n,
                 const Recording& recording) noexcept
    {
       #if VANTREL_KERNEL_AVX2
        if (hasAvx2)
            return encodeAvx2 (input, output, controls, n, recording);
       #endif
        encodeBaseline (input, output, controls, n, recording);
    }

    void decode (MidSide input, DryLeftRight dry, LeftRight output, const DecoderControls& controls, int n) noexcept
    {
       #if VANTREL_KERNEL_AVX2
        if (hasAvx2)
            return decodeAvx2 (input, dry, output, controls, n);
       #endif
        decodeBaseline (input, dry, output, controls, n);
    }

    void encodeDecode (LeftRight channels, DryLeftRight dry, const EncoderControls& encoder,
                       const DecoderControls& decoder, int n, const Recording& recording) noexcept
    {
       #if VANTREL_KERNEL_AVX2
        if (hasAvx2)
            return encodeDecodeAvx2 (channels, dry, encoder, decoder, n, recording);
       #endif
        encodeDecodeBaseline (channels, dry, encoder, decoder, n, recording);
    }
}

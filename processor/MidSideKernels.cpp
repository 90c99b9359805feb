/*
 * Converts blocks of left/right samples to Mid/Side and back, either in separate passes or in one
 * combined in-place pass. The public functions choose an instruction-set variant; the variant's
 * dispatcher turns the run-time properties of the controls and buffers into template arguments,
 * and the chosen loop runs the shared sample formulas without testing those properties again.
 * Controls are either one steady value or one value per sample, and the gains of a call must be
 * all of one kind. Every step loads its inputs before it stores, which is what permits working in
 * place.
 */
#include "processor/MidSideKernels.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <type_traits>

// Each loop is written once and compiled twice: for the baseline instruction set, and with AVX2
// where the processor has it (chosen once, at first use). AVX2 without FMA: the same additions and
// multiplications on wider registers, so both give the same bits.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define VANTREL_KERNEL_AVX2 1
 // Set only on the three outer AVX2 functions; the loops inlined into them take on their
 // instruction set.
 #define VANTREL_TARGET_AVX2 __attribute__ ((target ("avx2")))
#else
 #define VANTREL_KERNEL_AVX2 0
 #define VANTREL_TARGET_AVX2
#endif

// Forced, not just suggested: a helper left as a separate function would be compiled once, for the
// baseline, and the AVX2 variant would call that copy.
#define VANTREL_INLINE inline __attribute__ ((always_inline))
// The loop bodies are lambdas and need the same treatment to be compiled for their caller's
// instruction set.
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
        // 32 bytes of 4-byte floats make 8 lanes.
        constexpr int lanes = (int) (sizeof (Vec) / sizeof (float));

        // No helper takes or returns a Vec by value: every one is inlined, but the baseline
        // instruction set passes such values differently and the compiler says so for each.
        template <typename T>
        VANTREL_INLINE void load (T& v, const float* p) noexcept
        {
            // Copying bytes makes any float address valid, with no 32-byte alignment needed. T
            // sets the amount: one sample for float, eight for Vec.
            std::memcpy (&v, p, sizeof v);
        }

        template <typename T>
        VANTREL_INLINE void store (float* p, const T& v) noexcept
        {
            std::memcpy (p, &v, sizeof v);
        }

        // A control inside a loop, its steady value also in all lanes of a vector (made once,
        // outside the loop), and its value at sample i: the steady one, or its own from i on.
        struct LoopControl
        {
            // Read only where a control is taken per sample; loops compiled for a steady control
            // do not touch it.
            const float* values;
            float steady;
            Vec steadyLanes;

            explicit LoopControl (const Control& c) noexcept
                : values (c.perSample), steady (c.steady),
                  steadyLanes { c.steady, c.steady, c.steady, c.steady, c.steady, c.steady, c.steady, c.steady }
            {
                // The initialiser above spells out eight values; with a wider Vec the remaining
                // lanes would silently be zero.
                static_assert (lanes == 8);
            }
        };

        // The encoder's and the decoder's controls inside a loop.
        struct EncoderLoopControls
        {
            // Built once per call, ahead of the loop, so that spreading the steady values over the
            // lanes is not repeated at each step.
            LoopControl msMix, midGain, sideGain;

            explicit EncoderLoopControls (const EncoderControls& c) noexcept
                : msMix (c.msMix), midGain (c.midGain), sideGain (c.sideGain) {}
        };

        struct DecoderLoopControls
        {
            LoopControl msMix, midGain, sideGain, bypassMix;

            explicit DecoderLoopControls (const DecoderControls& c) noexcept
                : msMix (c.msMix), midGain (c.midGain), sideGain (c.sideGain), bypassMix (c.bypassMix) {}
        };

        // The choice is made at compile time, so the loop has no branch here. For a Vec the
        // per-sample case reads values i to i + 7, which forEachSample keeps below n.
        template <bool steady, typename T>
        VANTREL_INLINE void at (T& v, const LoopControl& c, int i) noexcept
        {
            if constexpr (! steady)
                load (v, c.values + i);
            else if constexpr (std::is_same_v<T, float>)
                v = c.steady;
            else
                v = c.steadyLanes;
        }

        // m blends from plain left/right (0) to the Mid/Side matrix (1), and the gains apply after
        // the blend. With l = 0.8, r = 0.2 and unit gains, m = 1 gives mid 0.5 and side 0.3, while
        // m = 0 gives 0.8 and 0.2 unchanged.
        template <typename T>
        VANTREL_INLINE void encodeSample (T& mid, T& side, const T& l, const T& r, const T& m, const T& gMid,
                                          const T& gSide) noexcept
        {
            mid = (((l + r) * 0.5f - l) * m + l) * gMid;
            side = (((l - r) * 0.5f - r) * m + r) * gSide;
        }

        // The encoder at sample i: reads left, right and the controls, records what is asked for,
        // and gives Mid and Side, with the input and the matrix mix left for a decoder in the same
        // pass.
        template <bool msSteady, bool gainsSteady, bool record, bool recordMs, typename T>
        VANTREL_INLINE void encodeFrame (T& mid, T& side, T& l, T& r, T& m, LeftRight in, const EncoderLoopControls& c,
                                         const Recording& rec, int i) noexcept
        {
            // Everything is loaded before anything is stored, because the caller may write its
            // results over the input channels.
            T gMid, gSide;
            load (l, in.left + i);
            load (r, in.right + i);
            at<msSteady> (m, c.msMix, i);
            at<gainsSteady> (gMid, c.midGain, i);
            at<gainsSteady> (gSide, c.sideGain, i);

            if constexpr (record)
            {
                // The input is recorded as it came in, before matrix and gains. In an in-place
                // pass this is the last moment it still exists in memory.
                store (rec.left + i, l);
                store (rec.right + i, r);
            }

            if constexpr (recordMs)
                store (rec.msMix + i, m);

            encodeSample (mid, side, l, r, m, gMid, gSide);
        }

        // Takes a = 1 as the full matrix and a = 0 as pass-through, then blends towards the dry
        // signal by e. With mid 0.5, side 0.3, unit gains and e = 0, a = 1 gives 0.8 and 0.2,
        // undoing the encoder's example; a = 0 gives 0.5 and 0.3.
        template <typename T>
        VANTREL_INLINE void decodeSample (float* outL, float* outR, const T& mid, const T& side, const T& dryL,
                                          const T& dryR, const T& a, const T& gM, const T& gS, const T& e) noexcept
        {
            const T M = gM * mid;
            const T S = gS * side;
            const T wetL = M + a * S;
            // At a = 1 this is M - 2S + S, that is M - S; at a = 0 only S remains.
            const T wetR = (M - (S + S)) * a + S;
            // e = 0 leaves the wet signal, e = 1 gives the dry one up to rounding. The dry values
            // are the caller's local copies, so writing outL cannot disturb the right channel's
            // calculation.
            store (outL, T ((dryL - wetL) * e + wetL));
            store (outR, T ((dryR - wetR) * e + wetR));
        }

        // Samples 0..n-1, eight at a time and then one at a time; the step is told which by the
        // type its first argument points to.
        template <typename Step>
        VANTREL_INLINE void forEachSample (int n, Step&& step) noexcept
        {
            int i = 0;
            // With n = 19 the vector steps start at 0 and 8, and samples 16, 17 and 18 follow
            // singly. With n = 0 neither loop runs. No step reaches past n, so buffers need no
            // padding.
            for (; i + lanes <= n; i += lanes)
                step (static_cast<const Vec*> (nullptr), i);
            // The null pointer is never dereferenced; it only carries the type from which the step
            // derives its T.
            for (; i < n; ++i)
                step (static_cast<const float*> (nullptr), i);
        }

        //==============================================================================
        template <bool msSteady, bool gainsSteady, bool record, bool recordMs>
        VANTREL_INLINE void encodeLoop (LeftRight in, MidSide out, const EncoderControls& controls, Recording rec,
                                        int n) noexcept
        {
            const EncoderLoopControls c (controls);

            // Runs with T as Vec or as float, so the formulas are written once and the leftover
            // samples get the same arithmetic as the rest.
            forEachSample (n, [&] (auto type, int i) VANTREL_INLINE_LAMBDA
            {
                using T = std::remove_cv_t<std::remove_pointer_t<decltype (type)>>;
                T l, r, m, mid, side;
                encodeFrame<msSteady, gainsSteady, record, recordMs> (mid, side, l, r, m, in, c, rec, i);
                // Both results are complete before the first store, so the outputs may be the very
                // channels read. Buffers overlapping at an offset would not work: a later step
                // would read samples already replaced.
                store (out.mid + i, mid);
                store (out.side + i, side);
            });
        }

        // With dryIsOutput the dry signal is read from the output channels before they are written.
        template <bool msSteady, bool gainsSteady, bool dryIsOutput>
        VANTREL_INLINE void decodeLoop (MidSide in, DryLeftRight dry, LeftRight out, const DecoderControls& controls,
                                        int n) noexcept
        {
            const DecoderLoopControls c (controls);
            // When the dry signal is already in the output channels, the pointers in dry are not
            // used at all.
            const float* const dryL = dryIsOutput ? out.left : dry.left;
            const float* const dryR = dryIsOutput ? out.right : dry.right;

            forEachSample (n, [&] (auto type, int i) VANTREL_INLINE_LAMBDA
            {
                using T = std::remove_cv_t<std::remove_pointer_t<decltype (type)>>;
                T mid, side, dl, dr, a, gM, gS, e;
                // Mid, Side and dry must all be in locals before decodeSample stores, as the
                // outputs may be the same memory as the dry signal.
                load (mid, in.mid + i);
                load (side, in.side + i);
                load (dl, dryL + i);
                load (dr, dryR + i);
                at<msSteady> (a, c.msMix, i);
                at<gainsSteady> (gM, c.midGain, i);
                at<gainsSteady> (gS, c.sideGain, i);
                // The bypass blend shares the gains' flag, so it has to be steady or per-sample
                // together with them.
                at<gainsSteady> (e, c.bypassMix, i);
                decodeSample (out.left + i, out.right + i, mid, side, dl, dr, a, gM, gS, e);
            });
        }

        // Undelayed, the decoder's matrix mix is the encoder's and the dry signal is the input,
        // which may be recorded; delayed, both come from buffers of their own.
        template <bool msSteady, bool gainsSteady, bool delayed, bool record, bool recordMs>
        VANTREL_INLINE void encodeDecodeLoop (LeftRight io, DryLeftRight dry, const EncoderControls& encoder,
                                              const DecoderControls& decoder, Recording rec, int n) noexcept
        {
            static_assert (! (delayed && record), "a delayed signal has been recorded by its delay lines");

            // Copies of both control sets are made before any sample is written.
            const EncoderLoopControls enc (encoder);
            const DecoderLoopControls dec (decoder);

            forEachSample (n, [&] (auto type, int i) VANTREL_INLINE_LAMBDA
            {
                using T = std::remove_cv_t<std::remove_pointer_t<decltype (type)>>;
                T l, r, m, mid, side, gOutMid, gOutSide, e;
                // Leaves l, r and m in locals; the undelayed branch below uses them again after
                // the channels they came from are due to be overwritten.
                encodeFrame<msSteady, gainsSteady, record, recordMs> (mid, side, l, r, m, io, enc, rec, i);

                at<gainsSteady> (gOutMid, dec.midGain, i);
                at<gainsSteady> (gOutSide, dec.sideGain, i);
                at<gainsSteady> (e, dec.bypassMix, i);

                if constexpr (delayed)
                {
                    // The decoder's own mix is read per sample here whatever msSteady says, since
                    // that flag describes the encoder's mix. A delayed call must therefore supply
                    // per-sample values for it.
                    T a, dl, dr;
                    load (a, dec.msMix.values + i);
                    load (dl, dry.left + i);
                    load (dr, dry.right + i);
                    decodeSample (io.left + i, io.right + i, mid, side, dl, dr, a, gOutMid, gOutSide, e);
                }
                else
                {
                    // The encoder's m serves the decoder as well, so dec.msMix is not read in this
                    // branch.
                    decodeSample (io.left + i, io.right + i, mid, side, l, r, m, gOutMid, gOutSide, e);
                }
            });
        }

        //==============================================================================
        // Dispatch on which controls are steady, inlined into each instruction-set variant.
        VANTREL_INLINE bool gainsSteady (const Control& a, const Control& b) noexcept
        {
            // One template flag covers both controls, and the per-sample loop reads the values of
            // both. A pair in which only one is steady is therefore not allowed.
            jassert (a.isSteady() == b.isSteady());
            return a.isSteady() && b.isSteady();
        }

        VANTREL_INLINE void encodeAny (LeftRight in, MidSide out, const EncoderControls& c, int n,
                                       const Recording& rec) noexcept
        {
            const bool msSteady = c.msMix.isSteady();
            const bool gSteady = gainsSteady (c.midGain, c.sideGain);
            // The mix can be recorded only together with the input: the branches below look at
            // rec.msMix only once rec.left is set.
            jassert (rec.left != nullptr || rec.msMix == nullptr);

// Template arguments must be constants, so each combination of flags is written out as its own
// call.
#define VANTREL_ENCODE(MS, G, REC, REC_MS) encodeLoop<MS, G, REC, REC_MS> (in, out, c, rec, n)
// Expands to a complete if/else without a trailing semicolon, which is why its uses stand alone
// inside braces.
#define VANTREL_ENCODE_MS_G(REC, REC_MS) \
    if (msSteady) { if (gSteady) VANTREL_ENCODE (true, true, REC, REC_MS); else VANTREL_ENCODE (true, false, REC, REC_MS); } \
    else          { if (gSteady) VANTREL_ENCODE (false, true, REC, REC_MS); else VANTREL_ENCODE (false, false, REC, REC_MS); }

            // Three recording cases (nothing, input only, input and mix) times two for the mix and
            // two for the gains make 12 loops in each instruction-set variant.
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
            // All three must be steady for the steady loop; if the bypass blend moves, the gains
            // are read per sample too, and so need values of their own.
            const bool gSteady = gainsSteady (c.midGain, c.sideGain) && c.bypassMix.isSteady();
            jassert (c.bypassMix.isSteady() == c.midGain.isSteady());
            // Only the left pointers are compared, and the answer is applied to both channels: a
            // caller passing out.left as dry.left must pass out.right as dry.right.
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
            // There is no separate flag for delay: a dry signal held anywhere but in the processed
            // channels counts as delayed. As in decodeAny, the left pointer decides for both
            // channels.
            const bool delayed = dry.left != io.left;
            // A delayed call may not ask for recording; the branch for it below would ignore the
            // request.
            jassert (! delayed || rec.left == nullptr);
            jassert (! delayed || ! dec.msMix.isSteady());
            jassert (rec.left != nullptr || rec.msMix == nullptr);
            jassert (delayed || (enc.msMix.isSteady() == dec.msMix.isSteady()));
            // Taken from the encoder alone. Undelayed, the decoder uses the same mix; delayed, its
            // mix is read per sample regardless.
            const bool msSteady = enc.msMix.isSteady();
            // A single flag stands for five controls, so one moving gain or bypass blend sends all
            // five down the per-sample path.
            const bool gSteady = gainsSteady (enc.midGain, enc.sideGain) && gainsSteady (dec.midGain, dec.sideGain)
                              && dec.bypassMix.isSteady();
            jassert (enc.midGain.isSteady() == dec.midGain.isSteady() && dec.midGain.isSteady() == dec.bypassMix.isSteady());

#define VANTREL_ENCODE_DECODE(MS, G, DELAYED, REC, REC_MS) \
    encodeDecodeLoop<MS, G, DELAYED, REC, REC_MS> (io, dry, enc, dec, rec, n)
// The four mix and gain combinations for one delay and recording case; with the four cases below
// that makes 16 loops per variant.
#define VANTREL_ENCODE_DECODE_MS_G(DELAYED, REC, REC_MS) \
    if (msSteady) { if (gSteady) VANTREL_ENCODE_DECODE (true, true, DELAYED, REC, REC_MS); else VANTREL_ENCODE_DECODE (true, false, DELAYED, REC, REC_MS); } \
    else          { if (gSteady) VANTREL_ENCODE_DECODE (false, true, DELAYED, REC, REC_MS); else VANTREL_ENCODE_DECODE (false, false, DELAYED, REC, REC_MS); }

            // Tested first, since the loop template rejects delay combined with recording at
            // compile time.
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
            // Inlined here without a target attribute, so this copy uses only what the build's
            // baseline allows and can run on any processor the build supports.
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
        // May be called only when hasAvx2 is true; on a processor without AVX2 its instructions
        // are illegal.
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

        // Read once during static initialisation, so later calls merely test a bool. A call made
        // earlier, from another static object's constructor, sees false and takes the baseline.
        const bool hasAvx2 = __builtin_cpu_supports ("avx2");
       #else
        constexpr bool hasAvx2 = false;
       #endif
    }

    // Neither allocates nor locks, so it can run on the audio thread. Per-sample controls and all
    // buffers in use must hold at least n values.
    void encode (LeftRight input, MidSide output, const EncoderControls& controls, int n,
                 const Recording& recording) noexcept
    {
       #if VANTREL_KERNEL_AVX2
        if (hasAvx2)
            return encodeAvx2 (input, output, controls, n, recording);
       #endif
        encodeBaseline (input, output, controls, n, recording);
    }

    // With dry pointing at the output channels, those must still hold the dry signal on entry;
    // they are overwritten as the pass proceeds.
    void decode (MidSide input, DryLeftRight dry, LeftRight output, const DecoderControls& controls, int n) noexcept
    {
       #if VANTREL_KERNEL_AVX2
        if (hasAvx2)
            return decodeAvx2 (input, dry, output, controls, n);
       #endif
        decodeBaseline (input, dry, output, controls, n);
    }

    // Works in place: channels holds the input on entry and the decoded result on return. Passing
    // the same channels as dry selects the undelayed form, which needs no separate copy of the
    // input.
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

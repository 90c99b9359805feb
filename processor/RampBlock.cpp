#include "processor/RampBlock.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define VANTREL_RAMPS_AVX2 1
#else
 #define VANTREL_RAMPS_AVX2 0
#endif

namespace rampblock
{
    namespace
    {
        // The framework's ramp keeps its step, countdown and current value to itself, and a chunk
        // of ramp values computed without its per-sample call needs all three. An explicit
        // instantiation may name members that are not accessible; this one hands out pointers
        // to exactly those three, so the arithmetic stays the framework's own. Should the
        // framework rename them, this stops compiling rather than computing something else.
        using Ramp = juce::SmoothedValue<float>;
        using RampBase = juce::SmoothedValueBase<Ramp>;

        template <typename Tag, typename Tag::Type pointer>
        struct Reveal
        {
            friend typename Tag::Type memberOf (Tag) noexcept { return pointer; }
        };

        struct StepMember { using Type = float Ramp::*; friend Type memberOf (StepMember) noexcept; };
        struct CountdownMember { using Type = int RampBase::*; friend Type memberOf (CountdownMember) noexcept; };
        struct CurrentMember { using Type = float RampBase::*; friend Type memberOf (CurrentMember) noexcept; };

        template struct Reveal<StepMember, &Ramp::step>;
        template struct Reveal<CountdownMember, &RampBase::countdown>;
        template struct Reveal<CurrentMember, &RampBase::currentValue>;

        float& stepOf (Ramp& r) noexcept { return r.*memberOf (StepMember {}); }
        int& countdownOf (Ramp& r) noexcept { return r.*memberOf (CountdownMember {}); }
        float& currentOf (Ramp& r) noexcept { return r.*memberOf (CurrentMember {}); }

        struct Chain
        {
            float value;
            float step;
            float* out;
        };

        // Samples begin..end of K chains side by side: value += step, stored.
        template <int K>
        void addTogether (Chain* chains, int begin, int end) noexcept
        {
            float value[K], step[K];
            float* out[K];

            for (int k = 0; k < K; ++k)
            {
                value[k] = chains[k].value;
                step[k] = chains[k].step;
                out[k] = chains[k].out;
            }

            for (int i = begin; i < end; ++i)
                for (int k = 0; k < K; ++k)
                {
                    value[k] += step[k];
                    out[k][i] = value[k];
                }

            for (int k = 0; k < K; ++k)
                chains[k].value = value[k];
        }

       #if VANTREL_RAMPS_AVX2
        // The chains in the lanes of one register, one addition a sample for all of them; every
        // eight samples the eight registers are transposed into eight samples of each chain.
        // Lane by lane these are the scalar additions, in the same order.
        __attribute__ ((target ("avx2"))) void addTogetherAvx2 (Chain* chains, int count, int begin, int end) noexcept
        {
            alignas (32) float value[8] {}, step[8] {};
            float* out[8] {};

            for (int k = 0; k < count; ++k)
            {
                value[k] = chains[k].value;
                step[k] = chains[k].step;
                out[k] = chains[k].out;
            }

            __m256 v = _mm256_load_ps (value);
            const __m256 s = _mm256_load_ps (step);
            int i = begin;

            for (; i + 8 <= end; i += 8)
            {
                __m256 r[8];
                for (auto& sample : r)
                    sample = v = _mm256_add_ps (v, s);

                const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
                const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
                const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
                const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
                const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
                const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
                const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
                const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
                const __m256 chain[8] = {
                    _mm256_permute2f128_ps (u0, u4, 0x20), _mm256_permute2f128_ps (u1, u5, 0x20),
                    _mm256_permute2f128_ps (u2, u6, 0x20), _mm256_permute2f128_ps (u3, u7, 0x20),
                    _mm256_permute2f128_ps (u0, u4, 0x31), _mm256_permute2f128_ps (u1, u5, 0x31),
                    _mm256_permute2f128_ps (u2, u6, 0x31), _mm256_permute2f128_ps (u3, u7, 0x31),
                };

                for (int k = 0; k < count; ++k)
                    _mm256_storeu_ps (out[k] + i, chain[k]);
            }

            for (; i < end; ++i)
            {
                v = _mm256_add_ps (v, s);
                _mm256_store_ps (value, v);

                for (int k = 0; k < count; ++k)
                    out[k][i] = value[k];
            }

            _mm256_store_ps (value, v);

            for (int k = 0; k < count; ++k)
                chains[k].value = value[k];
        }

        const bool hasAvx2 = __builtin_cpu_supports ("avx2");
       #endif

        void addTogether (Chain* chains, int count, int begin, int end) noexcept
        {
            if (end <= begin)
                return;

           #if VANTREL_RAMPS_AVX2
            if (hasAvx2 && count > 1)
                return addTogetherAvx2 (chains, count, begin, end);
           #endif

            switch (count)
            {
                case 1: addTogether<1> (chains, begin, end); break;
                case 2: addTogether<2> (chains, begin, end); break;
                case 3: addTogether<3> (chains, begin, end); break;
                case 4: addTogether<4> (chains, begin, end); break;
                case 5: addTogether<5> (chains, begin, end); break;
                case 6: addTogether<6> (chains, begin, end); break;
                default: break;
            }
        }
    }

    void takeValues (const RampOutput* ramps, int count, int n) noexcept
    {
        jassert (count >= 0 && count <= maxRamps);
        count = std::clamp (count, 0, maxRamps);

        if (n <= 0)
            return;

        // A moving ramp with countdown c gives, per sample, value + step for its first c - 1
        // samples (its chain), then the target from sample c - 1 on, when that lies in the chunk.
        Chain chains[maxRamps];
        int chainLength[maxRamps];
        Ramp* moving[maxRamps];
        int numMoving = 0;
        int common = n;

        for (int r = 0; r < count; ++r)
        {
            auto& ramp = *ramps[r].ramp;

            if (! ramp.isSmoothing())
            {
                std::fill (ramps[r].values, ramps[r].values + n, ramp.getTargetValue());
                continue;
            }

            const int length = std::min (n, countdownOf (ramp) - 1);
            chains[numMoving] = { currentOf (ramp), stepOf (ramp), ramps[r].values };
            chainLength[numMoving] = length;
            moving[numMoving] = &ramp;
            common = std::min (common, length);
            ++numMoving;
        }

        addTogether (chains, numMoving, 0, common);

        for (int m = 0; m < numMoving; ++m)
        {
            addTogether (chains + m, 1, common, chainLength[m]);

            auto& ramp = *moving[m];
            auto& countdown = countdownOf (ramp);

            if (countdown <= n)
            {
                std::fill (chains[m].out + countdown - 1, chains[m].out + n, ramp.getTargetValue());
                currentOf (ramp) = ramp.getTargetValue();
                countdown = 0;
            }
            else
            {
                currentOf (ramp) = chains[m].value;
                countdown -= n;
            }
        }
    }
}

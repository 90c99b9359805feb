// Times the Mid/Side engine against a plain copy of the same stereo buffers: 60 seconds of audio at
// 48 kHz in blocks of 512, with nothing hosted and with an in-process pass-through instance, once
// with steady parameters and once with every ramp kept moving. Beside them, the engine's kernels
// alone, without a processor, and the parts of the work that bound it: the writes of the delay
// lines that the bypass needs, and the ramps' chains of additions. Prints figures; asserts nothing.

#include "processor/DelayLine.h"
#include "processor/MidSideKernels.h"
#include "processor/RampBlock.h"
#include "processor/VantrelProcessor.h"
#include "support/ProcessorAccess.h"
#include "support/TestInstances.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::ProcessorAccess;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int seconds = 60;
    constexpr int numBlocks = (int) (sampleRate * seconds) / blockSize;
    constexpr long long numFrames = (long long) numBlocks * blockSize;
    constexpr int sourceBlocks = 94; // about one second of source audio, played in a loop
    constexpr int rounds = 15;

    struct Source
    {
        juce::AudioBuffer<float> audio { 2, sourceBlocks * blockSize };

        Source()
        {
            juce::Random random (1234);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        }

        void fill (juce::AudioBuffer<float>& block, int index) const
        {
            const int start = (index % sourceBlocks) * blockSize;
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, audio, ch, start, blockSize);
        }
    };

    // Every parameter changes before every block, so every ramp restarts and never settles.
    void moveAllRamps (VantrelProcessor& p, int blockIndex)
    {
        const bool odd = (blockIndex & 1) != 0;
        ProcessorAccess::inMidParam (p)->store (odd ? -6.0f : 0.0f);
        ProcessorAccess::inSideParam (p)->store (odd ? 0.0f : -6.0f);
        ProcessorAccess::outMidParam (p)->store (odd ? 3.0f : -3.0f);
        ProcessorAccess::outSideParam (p)->store (odd ? -3.0f : 3.0f);
        ProcessorAccess::listenParam (p)->store ((float) (blockIndex % 3));
        ProcessorAccess::bypassParam (p)->store (odd ? 1.0f : 0.0f);
        ProcessorAccess::msParam (p)->store (odd ? 0.0f : 1.0f);
    }

    void setDefaults (VantrelProcessor& p)
    {
        for (auto* raw : { ProcessorAccess::inMidParam (p), ProcessorAccess::inSideParam (p), ProcessorAccess::outMidParam (p), ProcessorAccess::outSideParam (p), ProcessorAccess::listenParam (p), ProcessorAccess::bypassParam (p) })
            raw->store (0.0f);
        ProcessorAccess::msParam (p)->store (1.0f);
    }

    // The kernels as the engine drives them, without a processor: the controls of a chunk, its
    // ramps and the two dry delay lines (at their real size, so that their writes leave the cache
    // as the engine's do).
    struct KernelRig
    {
        explicit KernelRig (bool moving) : rampsMoving (moving)
        {
            for (auto* line : { &dryLeft, &dryRight })
                line->prepare();

            for (auto& ramp : ramps)
            {
                ramp.reset (sampleRate, 0.02);
                ramp.setCurrentAndTargetValue (1.0f);
            }
        }

        // Every ramp restarts before every block, as the engine's do when every parameter moves.
        void takeRamps (int blockIndex)
        {
            rampblock::RampOutput outputs[rampblock::maxRamps];

            for (int r = 0; r < rampblock::maxRamps; ++r)
            {
                ramps[(size_t) r].setTargetValue ((blockIndex & 1) != 0 ? 0.25f + 0.1f * (float) r : 1.0f);
                outputs[r] = { &ramps[(size_t) r], values[(size_t) r].data() };
            }

            rampblock::takeValues (outputs, rampblock::maxRamps, blockSize);
        }

        midside::Control control (int r) const
        {
            return rampsMoving ? midside::Control::values (values[(size_t) r].data())
                               : midside::Control::constant (r == 5 ? 0.0f : 1.0f);
        }

        void encodeDecode (juce::AudioBuffer<float>& buffer, int blockIndex, bool record)
        {
            if (rampsMoving)
                takeRamps (blockIndex);

            const midside::EncoderControls encoder { control (0), control (1), control (2) };
            const midside::DecoderControls decoder { control (0), control (3), control (4), control (5) };
            const midside::LeftRight io { buffer.getWritePointer (0), buffer.getWritePointer (1) };
            midside::Recording recording;

            // A block of 512 never straddles the end of a ring of 262144.
            if (record)
                recording = { dryLeft.writePointer(), dryRight.writePointer(), nullptr };

            midside::encodeDecode (io, { io.left, io.right }, encoder, decoder, blockSize, recording);

            if (record)
                for (auto* line : { &dryLeft, &dryRight })
                    line->advance (blockSize);
        }

        void writeDelayLines (juce::AudioBuffer<float>& buffer)
        {
            dryLeft.process (buffer.getWritePointer (0), blockSize, 0);
            dryRight.process (buffer.getWritePointer (1), blockSize, 0);
        }

        const bool rampsMoving;
        DelayLine dryLeft, dryRight;
        std::array<juce::SmoothedValue<float>, rampblock::maxRamps> ramps;
        std::array<std::vector<float>, rampblock::maxRamps> values { std::vector<float> (blockSize), std::vector<float> (blockSize),
                                                                    std::vector<float> (blockSize), std::vector<float> (blockSize),
                                                                    std::vector<float> (blockSize), std::vector<float> (blockSize) };
    };

    struct Variant
    {
        std::string name;
        std::function<void (juce::AudioBuffer<float>&, int)> process;
        double best = 1.0e300;
    };

    double timeRun (const Source& source, juce::AudioBuffer<float>& block,
                    const std::function<void (juce::AudioBuffer<float>&, int)>& process)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            source.fill (block, b);
            if (process)
                process (block, b);
        }

        return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
    }

    void runScenario (const char* title, bool rampsMoving)
    {
        Source source;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioBuffer<float> copyTarget (2, blockSize);
        juce::MidiBuffer midi;

        auto bare = std::make_unique<VantrelProcessor>();
        auto hosting = std::make_unique<VantrelProcessor>();

        for (auto* p : { bare.get(), hosting.get() })
        {
            setDefaults (*p);
            p->prepareToPlay (sampleRate, blockSize);
        }

        testsupport::hostTestInstances (*hosting, Stereo, { testsupport::TestInstanceSettings {} });

        auto engine = [&] (VantrelProcessor& p)
        {
            return [&p, &midi, rampsMoving] (juce::AudioBuffer<float>& buffer, int index)
            {
                if (rampsMoving)
                    moveAllRamps (p, index);
                p.processBlock (buffer, midi);
            };
        };

        std::vector<Variant> variants;
        variants.push_back ({ "plain copy", [&] (juce::AudioBuffer<float>& buffer, int)
                              {
                                  for (int ch = 0; ch < 2; ++ch)
                                      copyTarget.copyFrom (ch, 0, buffer, ch, 0, blockSize);
                              } });
        variants.push_back ({ "engine, nothing hosted", engine (*bare) });
        variants.push_back ({ "engine, pass-through hosted", engine (*hosting) });

        KernelRig rig (rampsMoving);
        variants.push_back ({ "kernel alone, no delay lines", [&] (juce::AudioBuffer<float>& buffer, int index)
                              { rig.encodeDecode (buffer, index, false); } });
        variants.push_back ({ "kernel alone, dry lines written", [&] (juce::AudioBuffer<float>& buffer, int index)
                              { rig.encodeDecode (buffer, index, true); } });
        variants.push_back ({ "  of it: dry lines' writes", [&] (juce::AudioBuffer<float>& buffer, int)
                              { rig.writeDelayLines (buffer); } });

        if (rampsMoving)
            variants.push_back ({ "  of it: six ramps' values", [&] (juce::AudioBuffer<float>&, int index)
                                  { rig.takeRamps (index); } });

        // The host's own work (filling its buffer) is timed alone and taken off every variant, so
        // the figures are what each variant adds to it. Rounds interleave the variants so that they
        // share the machine's state; the best round of each counts.
        double fillOnly = 1.0e300;
        float sink = 0.0f;

        for (int r = 0; r < rounds; ++r)
        {
            fillOnly = std::min (fillOnly, timeRun (source, block, nullptr));
            for (auto& v : variants)
            {
                v.best = std::min (v.best, timeRun (source, block, v.process));
                sink += block.getSample (0, 0) + copyTarget.getSample (1, 0);
            }
        }

        const double copyNs = std::max (1.0e-3, (variants[0].best - fillOnly) / (double) numFrames);

        std::printf ("\n%s\n", title);
        std::printf ("  %-32s %10s %9s %26s\n", "", "ns/frame", "x copy", "share of one core (48 kHz)");

        for (auto& v : variants)
        {
            const double ns = std::max (0.0, (v.best - fillOnly) / (double) numFrames);
            const double coreShare = ns * sampleRate / 1.0e9 * 100.0;
            std::printf ("  %-32s %10.3f %9.2f %25.4f %%\n", v.name.c_str(), ns, ns / copyNs, coreShare);
        }

        const double hostedExtra = (variants[2].best - variants[1].best) / (double) numFrames;
        std::printf ("  pass-through hosting adds %.3f ns/frame, %.2f times the plain copy\n", hostedExtra, hostedExtra / copyNs);
        std::printf ("  (filling the host's buffer, taken off the figures above: %.3f ns/frame; check %g)\n",
                     fillOnly / (double) numFrames, (double) sink);
    }
}

// With the argument "steady" or "moving" only that scenario runs (for a profiler).
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const std::string only = argc > 1 ? argv[1] : "";

    std::printf ("Mid/Side engine: %d s of stereo audio at %.0f Hz in blocks of %d (%lld frames), best of %d rounds\n",
                 seconds, sampleRate, blockSize, numFrames, rounds);

    if (only.empty() || only == "steady")
        runScenario ("Steady parameters", false);
    if (only.empty() || only == "moving")
        runScenario ("All ramps moving (every parameter changed before every block)", true);
    return 0;
}

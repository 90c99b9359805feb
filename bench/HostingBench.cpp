// What hosting a real plug-in inside the built bundle costs, against hosting it directly: Debian's
// ZamCompX2 (and two instances of the mono ZamComp for Dual mono), opened through the framework's
// VST3 hosting on its own and inside the built bundle as a host opens both. 60 seconds of stereo
// noise at 48 kHz in blocks of 512, the variants taking turns second by second, the best of seven
// rounds of each counting. Prints nanoseconds per frame and the ratios; fails only when a plug-in cannot be
// loaded or an output is no different from its input (then nothing was measured).

#include "support/FixtureStates.h"
#include "support/MessagePump.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3Host.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef VANTREL_TEST_BUNDLE
 #error "The hosting bench loads the built bundle: it needs VANTREL_TEST_BUNDLE"
#endif

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int seconds = 60;
    constexpr int numBlocks = (int) (sampleRate * seconds) / blockSize;
    constexpr long long numFrames = (long long) numBlocks * blockSize;
    constexpr int rounds = 7;
    constexpr int stereoMode = 0, dualMonoMode = 1;

    using Instance = std::unique_ptr<juce::AudioPluginInstance>;

    struct Noise
    {
        juce::AudioBuffer<float> audio { 2, (int) numFrames };

        Noise()
        {
            juce::Random random (4321);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.7f);
        }

        void fill (juce::AudioBuffer<float>& block, int index) const
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, audio, ch, index * blockSize, blockSize);
        }
    };

    [[noreturn]] void fail (const juce::String& why)
    {
        std::fprintf (stderr, "hosting bench: %s\n", why.toRawUTF8());
        std::exit (1);
    }

    juce::PluginDescription describeZam (testsupport::Vst3Host& host, const juce::String& name)
    {
        const auto bundle = testsupport::unpackedZamBundle (name);
        if (bundle == juce::File())
            fail (name + ": " + testsupport::zamPluginsUnavailableReason());

        const auto found = host.describe (bundle);
        if (found.isEmpty())
            fail (name + ": the bundle describes no plug-in");

        return found.getReference (0);
    }

    Instance create (testsupport::Vst3Host& host, const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = host.createInstance (description, sampleRate, blockSize, error);
        if (instance == nullptr)
            fail (description.name + ": " + error);
        return instance;
    }

    // The parameters of that name; in the bundle also its proxies of them, which Dual mono names
    // with a prefix for each instance ("L: Threshold").
    std::vector<juce::AudioProcessorParameter*> parametersNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        std::vector<juce::AudioProcessorParameter*> found;
        for (auto* parameter : instance.getParameters())
        {
            const auto parameterName = parameter->getName (64);
            if (parameterName == name || parameterName.endsWith (": " + name))
                found.push_back (parameter);
        }
        return found;
    }

    // A compressor that works on noise at this level: threshold well below it, a firm ratio. In
    // the bundle these are its proxies of the hosted parameters (one for each instance).
    bool setCompressing (juce::AudioPluginInstance& instance)
    {
        const std::pair<const char*, const char*> settings[] = { { "Threshold", "-30" }, { "Ratio", "4" } };
        bool found = true;

        for (auto [name, text] : settings)
        {
            const auto parameters = parametersNamed (instance, name);
            found = found && ! parameters.empty();

            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        return found;
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    void prepare (juce::AudioPluginInstance& instance, int channels)
    {
        auto layout = instance.getBusesLayout();
        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
        instance.setBusesLayout (layout);
        instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
    }

    // How far the output strays from the input of the same block at most, in the channel where
    // it strays least: both channels must have been processed.
    float strayOf (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
    {
        float least = 1.0e30f;
        for (int ch = 0; ch < 2; ++ch)
        {
            float worst = 0.0f;
            for (int i = 0; i < blockSize; ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));
            least = std::min (least, worst);
        }
        return least;
    }

    /** The built bundle, given a saved state that names the plug-in it is to host. */
    Instance bundleHosting (testsupport::Vst3Host& host, const juce::PluginDescription& bundleDescription,
                            int mode, const juce::PluginDescription& hosted, const juce::MemoryBlock& state,
                            bool midSide, const Noise& noise)
    {
        auto instance = create (host, bundleDescription);
        const auto document = testsupport::makeVantrelDocument (mode, hosted, state, mode == dualMonoMode ? state : juce::MemoryBlock());
        const auto bytes = testsupport::toVst3HostState (*document);
        instance->setStateInformation (bytes.getData(), (int) bytes.getSize());

        const auto ms = parametersNamed (*instance, "M/S");
        if (ms.size() != 1)
            fail ("the bundle has no parameter M/S");
        ms[0]->setValueNotifyingHost (midSide ? 1.0f : 0.0f);
        prepare (*instance, 2);

        // The bundle loads the plug-in on its own message thread and names its proxies after the
        // hosted parameters once audio has run; then the hosted compressor is set as the direct
        // one, and its output moves away from its input.
        juce::AudioBuffer<float> block (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        int index = 0;

        auto runBlocks = [&]
        {
            for (int b = 0; b < 8; ++b, ++index)
            {
                noise.fill (block, index % numBlocks);
                input.makeCopyOf (block);
                instance->processBlock (block, midi);
                midi.clear();
            }
        };

        if (! testsupport::pumpUntil ([&] { runBlocks(); return ! parametersNamed (*instance, "Threshold").empty(); }, 20000))
            fail ("the bundle did not come to host " + hosted.name + " (its first proxy reads "
                  + instance->getParameters()[7]->getName (64) + ")");

        if (! setCompressing (*instance)
            || ! testsupport::pumpUntil ([&] { runBlocks(); return strayOf (block, input) > 1.0e-3f; }, 20000))
            fail ("the bundle's " + hosted.name + " does not change its input");

        instance->releaseResources();
        prepare (*instance, 2);
        return instance;
    }

    struct Variant
    {
        std::string name;
        std::function<void (juce::AudioBuffer<float>&)> process;
        double best = 1.0e300;
        float stray = 0.0f;
    };

    float strayOf (const Noise& noise, const Variant& variant);

    double timeRun (const Noise& noise, juce::AudioBuffer<float>& block, const Variant* variant, int firstBlock,
                    int endBlock)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int b = firstBlock; b < endBlock; ++b)
        {
            noise.fill (block, b);
            if (variant != nullptr)
                variant->process (block);
        }

        return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
    }

    // The change the variant makes to its input over its first ten seconds (see above), outside the time.
    float strayOf (const Noise& noise, const Variant& variant)
    {
        juce::AudioBuffer<float> block (2, blockSize), input (2, blockSize);
        float worst = 0.0f;

        for (int b = 0; b < numBlocks / 6; ++b)
        {
            noise.fill (block, b);
            input.makeCopyOf (block);
            variant.process (block);
            worst = std::max (worst, strayOf (block, input));
        }

        return worst;
    }
}

// With an argument only the variants whose names contain it are timed (for a profiler).
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    testsupport::Vst3Host host;

    std::printf ("Hosting a real plug-in: %d s of stereo noise at %.0f Hz in blocks of %d (%lld frames), best of %d rounds\n",
                 seconds, sampleRate, blockSize, numFrames, rounds);

    const Noise noise;
    const auto stereoZam = describeZam (host, "ZamCompX2");
    const auto monoZam = describeZam (host, "ZamComp");

    const auto bundleDescriptions = host.describe (juce::File (VANTREL_TEST_BUNDLE));
    if (bundleDescriptions.size() != 1)
        fail ("the built bundle is missing or holds no plug-in: " + juce::String (VANTREL_TEST_BUNDLE));

    const auto& bundle = bundleDescriptions.getReference (0);

    // The direct instances, set to compress; their states go to the bundle's instances so that
    // both sides run the same settings.
    auto direct = create (host, stereoZam);
    if (! setCompressing (*direct))
        fail ("ZamCompX2 has no Threshold or Ratio");
    const auto stereoState = stateOf (*direct);
    prepare (*direct, 2);

    Instance directMono[2] = { create (host, monoZam), create (host, monoZam) };
    for (auto& instance : directMono)
    {
        if (! setCompressing (*instance))
            fail ("ZamComp has no Threshold or Ratio");
        prepare (*instance, 1);
    }
    const auto monoState = stateOf (*directMono[0]);

    auto stereoMsOff = bundleHosting (host, bundle, stereoMode, stereoZam, stereoState, false, noise);
    auto stereoMsOn = bundleHosting (host, bundle, stereoMode, stereoZam, stereoState, true, noise);
    auto dualMsOff = bundleHosting (host, bundle, dualMonoMode, monoZam, monoState, false, noise);
    auto dualMsOn = bundleHosting (host, bundle, dualMonoMode, monoZam, monoState, true, noise);

    // For scale: the bundle hosting nothing, which is the framework's two VST3 layers (the host's
    // and the bundle's own wrapper) around the engine; the bundle hosting a plug-in adds one more,
    // the bundle's own hosting of it.
    auto bundleAlone = create (host, bundle);
    parametersNamed (*bundleAlone, "M/S")[0]->setValueNotifyingHost (0.0f);
    prepare (*bundleAlone, 2);

    juce::MidiBuffer midi;
    auto through = [&midi] (juce::AudioPluginInstance& instance)
    {
        return [&instance, &midi] (juce::AudioBuffer<float>& block)
        {
            instance.processBlock (block, midi);
            midi.clear();
        };
    };

    // Each mono instance on a view of its own channel.
    auto throughTwoMono = [&] (juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float* channel[] = { block.getWritePointer (ch) };
            juce::AudioBuffer<float> view (channel, 1, blockSize);
            directMono[ch]->processBlock (view, midi);
            midi.clear();
        }
    };

    std::vector<Variant> variants;
    variants.push_back ({ "ZamCompX2 direct", through (*direct) });
    variants.push_back ({ "in the bundle, Stereo, M/S off", through (*stereoMsOff) });
    variants.push_back ({ "in the bundle, Stereo, M/S on", through (*stereoMsOn) });
    variants.push_back ({ "two ZamComp direct", throughTwoMono });
    variants.push_back ({ "in the bundle, Dual mono, M/S off", through (*dualMsOff) });
    variants.push_back ({ "in the bundle, Dual mono, M/S on", through (*dualMsOn) });
    variants.push_back ({ "the bundle alone, nothing hosted", through (*bundleAlone) });
    const size_t aloneIndex = variants.size() - 1;

    juce::AudioBuffer<float> block (2, blockSize);
    double fillOnly = 1.0e300;

    if (argc > 1)
    {
        const juce::String only (argv[1]);
        for (auto& v : variants)
            if (! juce::String (v.name).contains (only))
                v.process = [] (juce::AudioBuffer<float>&) {};
    }

    for (auto& v : variants)
        v.stray = strayOf (noise, v);

    // The variants take turns second by second, so that a change in the machine's load falls on
    // all of them alike; each one's best round counts.
    constexpr int segmentBlocks = (int) sampleRate / blockSize;

    for (int r = 0; r < rounds; ++r)
    {
        double fillRound = 0.0;
        std::vector<double> round (variants.size(), 0.0);

        for (int first = 0; first < numBlocks; first += segmentBlocks)
        {
            const int end = std::min (numBlocks, first + segmentBlocks);
            fillRound += timeRun (noise, block, nullptr, first, end);

            for (size_t v = 0; v < variants.size(); ++v)
                round[v] += timeRun (noise, block, &variants[v], first, end);
        }

        fillOnly = std::min (fillOnly, fillRound);
        for (size_t v = 0; v < variants.size(); ++v)
            variants[v].best = std::min (variants[v].best, round[v]);
    }

    auto nsOf = [&] (const Variant& v) { return std::max (0.0, (v.best - fillOnly) / (double) numFrames); };

    std::printf ("\n  %-36s %10s %12s %22s\n", "", "ns/frame", "x direct", "change of input (min ch)");
    bool allDiffer = true;

    for (size_t i = 0; i < aloneIndex; ++i)
    {
        const auto& v = variants[i];
        const auto& reference = variants[i < 3 ? 0 : 3];
        std::printf ("  %-36s %10.2f %12.4f %22.4f\n", v.name.c_str(), nsOf (v), nsOf (v) / nsOf (reference), (double) v.stray);
        allDiffer = allDiffer && v.stray > 1.0e-3f;
    }

    std::printf ("  %-36s %10.2f %12s %22.4f\n", variants[aloneIndex].name.c_str(), nsOf (variants[aloneIndex]), "",
                 (double) variants[aloneIndex].stray);

    std::printf ("  (filling the host's buffer, taken off the figures above: %.3f ns/frame)\n", fillOnly / (double) numFrames);
    std::printf ("  bundle over direct, Stereo with M/S off: %+.2f ns/frame\n", nsOf (variants[1]) - nsOf (variants[0]));

    for (auto* instance : { direct.get(), stereoMsOff.get(), stereoMsOn.get(), dualMsOff.get(), dualMsOn.get(), bundleAlone.get(),
                            directMono[0].get(), directMono[1].get() })
        instance->releaseResources();

    if (! allDiffer)
        fail ("an output did not differ from its input: that plug-in did not process");

    return 0;
}

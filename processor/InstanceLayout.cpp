/*
 * Gives a hosted processor a main-bus layout by offering the mode's channel counts in order and
 * stopping at the first one it accepts. negotiate drives the attempts through trySetMainBusLayout,
 * then reads the counts back from the instance and judges the result by those counts, not by the
 * ones requested.
 */
#include "processor/InstanceLayout.h"

#include "processor/LoadingErrors.h"

namespace instancelayout
{
    using namespace loadingerrors;

    bool trySetMainBusLayout (juce::AudioProcessor& instance, int numIns, int numOuts)
    {
        auto layout = instance.getBusesLayout();

        if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
            return false;

        layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numIns);
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numOuts);

        // Copied after the main buses are set and before the loops below disable the rest, so the
        // fallback asks for the new main buses with the other buses unchanged.
        const auto kept = layout;

        for (int i = 1; i < layout.inputBuses.size(); ++i)
            layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        for (int i = 1; i < layout.outputBuses.size(); ++i)
            layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        // The second offer is made only if the first is refused, for instance by a plug-in that
        // insists on keeping its side-chain bus.
        return instance.setBusesLayout (layout) || instance.setBusesLayout (kept);
    }

    Negotiated negotiate (juce::AudioProcessor& instance, HostingMode mode)
    {
        struct Counts { int ins, outs; };
        static constexpr Counts stereoChoices[] = { { 2, 2 } };
        static constexpr Counts dualMonoChoices[] = { { 1, 1 }, { 1, 2 }, { 2, 2 } };

        Negotiated result;

        auto tryEach = [&] (const auto& choices)
        {
            for (const auto& c : choices)
                if (trySetMainBusLayout (instance, c.ins, c.outs))
                    return true;

            return false;
        };

        result.layoutTaken = mode == Stereo ? tryEach (stereoChoices) : tryEach (dualMonoChoices);

        if (! result.layoutTaken)
        {
            result.error = mode == Stereo ? noStereoLayout : noMonoOrStereoLayout;
            return result;
        }

        result.numIns = instance.getBusCount (true) > 0 ? instance.getMainBusNumInputChannels() : 0;
        result.numOuts = instance.getBusCount (false) > 0 ? instance.getMainBusNumOutputChannels() : 0;

        // A Dual mono instance that took (1, 2) passes with 1 in and 2 out.
        const int minChannels = mode == Stereo ? 2 : 1;

        if (result.numIns < minChannels || result.numOuts < minChannels)
            result.error = noUsableInputAndOutput;

        return result;
    }
}

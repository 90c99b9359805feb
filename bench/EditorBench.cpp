// Times the plug-in's window: building it and painting it once at its default size (what a host
// waits for when the user opens the window), and painting it again while its background is cached
// (every later repaint). Prints both side by side with their targets; asserts nothing.

#include "editor/VantrelEditor.h"
#include "processor/VantrelProcessor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    // Must be at least 2: the first round's open is kept apart, so a single round would leave no
    // opens to take a median of.
    constexpr int rounds = 25;
    constexpr double openTargetMs = 50.0;
    constexpr double repaintTargetMs = 2.0;

    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    // Sorts its own copy, so the caller's order stays. The list must not be empty; with an even
    // count the upper middle value is returned, so 24 opens give index 12, the 13th smallest.
    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    void paintInto (juce::Image& image, juce::Component& c)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
}

int main()
{
    // Declared first so that it is destroyed last, after the processor.
    juce::ScopedJuceInitialiser_GUI framework;
    VantrelProcessor processor;

    std::vector<double> opens, repaints;
    double firstOpen = 0.0;

    for (int round = 0; round < rounds; ++round)
    {
        // The time covers the constructor, the image's allocation and the first paint; the
        // editor's destruction at the end of the round falls outside it.
        const auto start = Clock::now();
        auto editor = std::make_unique<VantrelEditor> (processor);
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        paintInto (image, *editor);
        const double open = millisecondsSince (start);

        if (round == 0)
            firstOpen = open;
        else
            opens.push_back (open);

        // These paints reuse the round's editor and image, so nothing is built or allocated for
        // them here; 25 rounds give 250 samples.
        for (int i = 0; i < 10; ++i)
        {
            const auto repaintStart = Clock::now();
            paintInto (image, *editor);
            repaints.push_back (millisecondsSince (repaintStart));
        }
    }

    const double open = median (opens), repaint = median (repaints);

    std::printf ("Window at 888 x 357, %d rounds (median; the first open also loads the typefaces)\n", rounds);
    std::printf ("  %-34s %9s %9s %9s\n", "", "ms", "target", "of target");
    // The last column is the share of the target used: 60 ms against 50 prints 120 %, so figures
    // up to 100 meet it.
    std::printf ("  %-34s %9.2f %9.1f %8.0f %%\n", "first open: build + first paint", firstOpen, openTargetMs, 100.0 * firstOpen / openTargetMs);
    std::printf ("  %-34s %9.2f %9.1f %8.0f %%\n", "open: build + first paint", open, openTargetMs, 100.0 * open / openTargetMs);
    std::printf ("  %-34s %9.2f %9.1f %8.0f %%\n", "repaint with cached background", repaint, repaintTargetMs, 100.0 * repaint / repaintTargetMs);
    std::printf ("  open / cached repaint: %.1f\n", open / repaint);
    return 0;
}

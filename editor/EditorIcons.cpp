/*
 * Builds the tab icons as paths, either from two circles or by sampling a polar curve. The
 * cardioid and figure of eight supply an angle and a radius per step, and addPolarLobe turns these
 * into a closed outline.
 */
#include "editor/EditorIcons.h"

#include "editor/VantrelEditor.h"

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    constexpr int steps = 96;

    // Points (cx + sin t * g, cy - cos t * g) for i = 0 ... 96, closed; the last repeats the first.
    template <typename TAndRadius>
    void addPolarLobe (juce::Path& path, float cx, float cy, TAndRadius&& tAndRadius)
    {
        // The end value is included, so 96 steps give 97 points. Angle 0 points up and grows
        // clockwise, because y runs downwards.
        for (int i = 0; i <= steps; ++i)
        {
            const auto [t, g] = tAndRadius (i);
            const juce::Point<float> p (cx + std::sin (t) * g, cy - std::cos (t) * g);

            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        path.closeSubPath();
    }
}

juce::Path makeModeIcon (float x1, float x2, float r)
{
    juce::Path path;
    path.addEllipse (x1 - r, 12.0f - r, 2.0f * r, 2.0f * r);
    path.addEllipse (x2 - r, 12.0f - r, 2.0f * r, 2.0f * r);
    return path;
}

juce::Path makeCardioidIcon (float cx, float cy, float r, float angleDegrees)
{
    // The factor is pi / 180. With 45 degrees the radius peaks at step 12, where t equals a, and
    // falls to zero half a turn later.
    const float a = angleDegrees * 0.017453292f;
    juce::Path path;

    addPolarLobe (path, cx, cy, [&] (int i)
    {
        const float t = ((float) i * twoPi) / (float) steps;
        return std::pair<float, float> (t, (std::cos (t - a) + 1.0f) * 0.5f * r);
    });

    return path;
}

juce::Path makeFigureEightIcon (float cx, float cy, float r)
{
    juce::Path path;

    addPolarLobe (path, cx, cy, [&] (int i)
    {
        const float t = ((float) i * pi) / (float) steps - pi;
        // Over -pi to 0 the cosine peaks at step 48, which is the leftmost point (cx - r, cy).
        // Rounding could make it slightly negative at the ends, and the clamp keeps such points
        // from crossing to the other side.
        return std::pair<float, float> (t, juce::jmax (0.0f, std::cos (t + halfPi)) * r);
    });

    addPolarLobe (path, cx, cy, [&] (int i)
    {
        const float t = ((float) i * pi) / (float) steps;
        return std::pair<float, float> (t, juce::jmax (0.0f, std::cos (t - halfPi)) * r);
    });

    return path;
}

// Centres 9 apart with radius 8 make the circles overlap; the dual mono pair, 17 apart with radius
// 7, leaves a gap of 3.
juce::Path VantrelEditor::stereoTabIcon()   { return makeModeIcon (12.5f, 21.5f, 8.0f); }
juce::Path VantrelEditor::dualMonoTabIcon() { return makeModeIcon (8.5f, 25.5f, 7.0f); }
juce::Path VantrelEditor::midIcon()         { return makeCardioidIcon (17.0f, 20.0f, 17.0f, 0.0f); }
juce::Path VantrelEditor::sideIcon()        { return makeFigureEightIcon (17.0f, 12.0f, 16.0f); }
juce::Path VantrelEditor::leftIcon()        { return makeCardioidIcon (17.0f, 18.0f, 15.0f, -45.0f); }
juce::Path VantrelEditor::rightIcon()       { return makeCardioidIcon (17.0f, 18.0f, 15.0f, 45.0f); }

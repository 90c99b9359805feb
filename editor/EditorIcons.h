#pragma once

#include <juce_graphics/juce_graphics.h>

// Vector icons of the editor's tabs, in icon units: a 34 x 24 box whose centre (17, 12) is drawn
// at the tab's centre.

/** Two circles of radius r centred at (x1, 12) and (x2, 12): the hosting mode icons. */
juce::Path makeModeIcon (float x1, float x2, float r);

/** A closed cardioid of 97 points with its null at (cx, cy), whose lobe reaches r in the direction
    angleDegrees, measured clockwise from straight up. */
juce::Path makeCardioidIcon (float cx, float cy, float r, float angleDegrees);

/** A figure of eight: two closed lobes of 97 points each, left and right of (cx, cy), reaching r. */
juce::Path makeFigureEightIcon (float cx, float cy, float r);

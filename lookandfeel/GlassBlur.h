#pragma once

#include <juce_graphics/juce_graphics.h>

/** Makes the soft picture shown behind glass from a capture of a component: a copy at a quarter
    of the size in each direction (at least 1 pixel), box-blurred three times over in both
    directions. Whoever draws it stretches it back over the captured area. A null image gives a
    null image. */
juce::Image blurImageForGlass (const juce::Image& source);

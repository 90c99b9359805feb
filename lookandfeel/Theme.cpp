/*
 * Builds a fresh font object on each call.
 */
#include "lookandfeel/Theme.h"

juce::Font mulishFont (float height, int styleFlags)
{
    // JUCE substitutes another typeface when this family is missing.
    return juce::Font ("Mulish", height, styleFlags);
}

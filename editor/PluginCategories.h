#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <set>

/** The chooser's categories, in the order its "Category" section lists them. */
enum class PluginCategory
{
    EQ,
    Dynamics,
    PitchShift,
    Reverb,
    Delay,
    Modulation,
    Harmonic,
    NoiseReduction,
    Dither,
    SoundField,
    Other
};

constexpr int numPluginCategories = 11;

/** Display names, indexed by PluginCategory value. */
constexpr std::array<const char*, numPluginCategories> pluginCategoryNames {
    "EQ", "Dynamics", "Pitch Shift", "Reverb", "Delay", "Modulation",
    "Harmonic", "Noise Reduction", "Dither", "Sound Field", "Other"
};

inline const char* pluginCategoryName (PluginCategory category)
{
    return pluginCategoryNames[(size_t) category];
}

/** A plug-in's categories, ordered by value, each at most once. */
using PluginCategorySet = std::set<PluginCategory>;

/** The category of one declared category word (trimmed, any letter case), or -1 when the word
    names no category. Never gives Other. */
int categoryIndexForName (const juce::String& word);

/** The categories a plug-in is listed under: those its declared category texts name (each text
    split at "|"), else a guess from its name, else Other alone. Never empty. */
PluginCategorySet categoriesForPlugin (const juce::StringArray& categoryTexts,
                                       const juce::String& name, const juce::String& maker);

/** The categories that a plug-in's name suggests once its maker is taken out of it; may be empty. */
PluginCategorySet guessCategoriesFromName (const juce::String& name, const juce::String& maker);

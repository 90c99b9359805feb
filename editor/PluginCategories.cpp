/*
 * Sorts plug-ins into categories by words, first declared ones and then, failing those, words
 * found in the name. categoriesForPlugin looks up each declared part through categoryIndexForName;
 * only if none is known does it call guessCategoriesFromName, and only if that finds nothing does
 * it settle on Other. The guess strips the maker, then tests the lower-case name against one table
 * of substrings and one of whole words. Keywords in all three tables must be lower case, because
 * the text compared with them has been lowered and the comparisons are case-sensitive.
 */
#include "editor/PluginCategories.h"

#include <map>
#include <utility>
#include <vector>

namespace
{
    using Category = PluginCategory;
    using KeywordTable = std::vector<std::pair<juce::String, Category>>;

    // The three tables are built once, on first use; function-local statics make that safe from
    // any thread, and they are never changed afterwards.

    const std::map<juce::String, Category>& categoryWords()
    {
        static const std::map<juce::String, Category> words {
            { "eq", Category::EQ }, { "equalizer", Category::EQ }, { "filter", Category::EQ },
            { "dynamics", Category::Dynamics }, { "compressor", Category::Dynamics },
            { "limiter", Category::Dynamics }, { "gate", Category::Dynamics }, { "expander", Category::Dynamics },
            { "pitch", Category::PitchShift }, { "pitch shift", Category::PitchShift },
            { "reverb", Category::Reverb },
            { "delay", Category::Delay }, { "echo", Category::Delay },
            { "modulation", Category::Modulation }, { "chorus", Category::Modulation },
            { "flanger", Category::Modulation }, { "phaser", Category::Modulation },
            { "distortion", Category::Harmonic }, { "harmonic", Category::Harmonic },
            { "saturation", Category::Harmonic }, { "amp simulator", Category::Harmonic },
            { "restoration", Category::NoiseReduction }, { "noise reduction", Category::NoiseReduction },
            { "dither", Category::Dither },
            { "spatial", Category::SoundField }, { "surround", Category::SoundField },
            { "imaging", Category::SoundField }, { "stereo", Category::SoundField },
            { "panner", Category::SoundField }, { "ambisonics", Category::SoundField }
        };

        return words;
    }

    // Flattens the groups into one keyword and category pair per word, in the order written.
    KeywordTable makeTable (std::initializer_list<std::pair<Category, std::initializer_list<const char*>>> groups)
    {
        KeywordTable table;

        for (const auto& [category, words] : groups)
            for (auto* word : words)
                table.emplace_back (juce::String (word), category);

        return table;
    }

    // Matched anywhere inside the cleaned name.
    const KeywordTable& nameKeywords()
    {
        // A name can match several rows: "TapeDelay" becomes "tapedelay", which holds "delay" and
        // "tape", and so gives Delay and Harmonic.
        static const KeywordTable table = makeTable ({
            { Category::EQ, { "pro-q", "equal", "filter", "equivocate", "timbre", "feedback" } },
            { Category::Dynamics, { "compress", "limit", "gate", "expand", "dynamic", "de-ess", "deess",
                                    "transient", "leveler", "maxim", "pro-c", "pro-l", "pro-g", "pro-mb",
                                    "pro-ds", "punctuate", "elevate" } },
            { Category::PitchShift, { "pitch", "tune", "formant", "tone free", "stretch", "melodyne" } },
            { Category::Reverb, { "verb", "pro-r", "en-space" } },
            { Category::Delay, { "delay", "echo", "timeless" } },
            { Category::Modulation, { "chorus", "flang", "phaser", "tremolo", "vibrato", "rotary", "modul" } },
            { Category::Harmonic, { "distort", "satur", "drive", "tape", "tube", "exciter", "crush",
                                    "theclip", "standardclip" } },
            { Category::NoiseReduction, { "noise", "denois", "isolation", "breath", "repair", "restor" } },
            { Category::Dither, { "dither" } },
            { Category::SoundField, { "upmix", "panner", "binaural", "atmos", "spatial", "imager", "widen",
                                      "mono to stereo", "surround", "ambi", "ambeo", "dearvr", "holo",
                                      "splay", "l-isa", "soundscape", "thepan" } }
        });

        return table;
    }

    // Matched only against whole words of the cleaned name.
    const KeywordTable& nameWholeWords()
    {
        // Words such as these also turn up inside unrelated ones: "eq" is in "sequencer", "amp" in
        // "sample" and "pan" in "expander".
        static const KeywordTable table = makeTable ({
            { Category::EQ, { "eq", "nova" } },
            { Category::Dynamics, { "comp", "ds" } },
            { Category::Harmonic, { "clip", "clipping", "clipper", "amp" } },
            { Category::NoiseReduction, { "clean", "clear", "wind", "hum" } },
            { Category::SoundField, { "pan", "3d", "width" } }
        });

        return table;
    }
}

int categoryIndexForName (const juce::String& word)
{
    const auto& words = categoryWords();
    const auto found = words.find (word.trim().toLowerCase());
    // " Pitch Shift " is looked up as "pitch shift" and gives 2, the enum value.
    return found != words.end() ? (int) found->second : -1;
}

PluginCategorySet categoriesForPlugin (const juce::StringArray& categoryTexts,
                                       const juce::String& name, const juce::String& maker)
{
    PluginCategorySet categories;

    for (const auto& text : categoryTexts)
    {
        juce::StringArray parts;
        parts.addTokens (text, "|", "");

        for (const auto& part : parts)
        {
            // "Fx|EQ|Dynamics" gives three parts: "Fx" is unknown and skipped, the others put EQ
            // and Dynamics in the set.
            const auto index = categoryIndexForName (part);

            if (index >= 0)
                categories.insert ((Category) index);
        }
    }

    // One known declared word is enough to rule out the guess, so the name never adds to declared
    // categories.
    if (categories.empty())
        categories = guessCategoriesFromName (name, maker);

    if (categories.empty())
        categories.insert (Category::Other);

    return categories;
}

PluginCategorySet guessCategoriesFromName (const juce::String& name, const juce::String& maker)
{
    auto text = name.toLowerCase();

    // A maker's name says nothing about what the plug-in does, and "fabfilter" holds "filter".
    if (maker.isNotEmpty())
        text = text.replace (maker.toLowerCase(), " ").trim();

    // Also done when the maker is empty or spelt differently: "FabFilter Pro-Q 3" without a maker
    // becomes "pro-q 3", which matches EQ only through "pro-q".
    text = text.replace ("fabfilter", " ").trim();

    // "De-Noise" ends here with NoiseReduction alone, while "De-Esser" goes on and finds Dynamics
    // through "de-ess".
    if (text.contains ("de-") && ! text.contains ("de-ess"))
        return { Category::NoiseReduction };

    PluginCategorySet categories;

    for (const auto& [keyword, category] : nameKeywords())
        if (text.contains (keyword))
            categories.insert (category);

    juce::StringArray words;
    // Both strings must have the same length, since each character is replaced by the one at the
    // same position. Doubled spaces yield empty words, which match nothing: "bass (comp)" still
    // gives "bass" and "comp" as whole words.
    words.addTokens (text.replaceCharacters ("-_.()", "     "), " ", "");

    for (const auto& [word, category] : nameWholeWords())
        if (words.contains (word))
            categories.insert (category);

    // Catches names written as one word, such as "puncheq", which the whole-word test misses.
    if (text.endsWith ("eq"))
        categories.insert (Category::EQ);

    return categories;
}

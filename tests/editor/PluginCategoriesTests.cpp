// The chooser's categories for a plug-in, from the category texts it declares, its name and
// its maker.
#include "editor/PluginCategories.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using C = PluginCategory;

    std::string describe (const PluginCategorySet& set)
    {
        std::string text;

        for (auto c : set)
            text += std::string (text.empty() ? "" : ", ") + pluginCategoryName (c);

        return "{" + text + "}";
    }
}

TEST (PluginCategories, NamesFollowTheMenuOrder)
{
    const std::vector<std::pair<C, const char*>> expected {
        { C::EQ, "EQ" }, { C::Dynamics, "Dynamics" }, { C::PitchShift, "Pitch Shift" }, { C::Reverb, "Reverb" },
        { C::Delay, "Delay" }, { C::Modulation, "Modulation" }, { C::Harmonic, "Harmonic" },
        { C::NoiseReduction, "Noise Reduction" }, { C::Dither, "Dither" }, { C::SoundField, "Sound Field" },
        { C::Other, "Other" }
    };

    ASSERT_EQ (expected.size(), pluginCategoryNames.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ ((int) expected[i].first, (int) i);
        EXPECT_STREQ (pluginCategoryNames[i], expected[i].second);
    }
}

// Every declared category word, then what is not one: Other is never declared, and multi-word
// entries match whole parts only.
TEST (PluginCategories, DeclaredWordsAreLookedUpTrimmedInAnyCase)
{
    const std::vector<std::pair<const char*, int>> cases {
        { "eq", 0 }, { "equalizer", 0 }, { "filter", 0 },
        { "dynamics", 1 }, { "compressor", 1 }, { "limiter", 1 }, { "gate", 1 }, { "expander", 1 },
        { "pitch", 2 }, { "pitch shift", 2 }, { "reverb", 3 }, { "delay", 4 }, { "echo", 4 },
        { "modulation", 5 }, { "chorus", 5 }, { "flanger", 5 }, { "phaser", 5 },
        { "distortion", 6 }, { "harmonic", 6 }, { "saturation", 6 }, { "amp simulator", 6 },
        { "restoration", 7 }, { "noise reduction", 7 }, { "dither", 8 },
        { "spatial", 9 }, { "surround", 9 }, { "imaging", 9 }, { "stereo", 9 }, { "panner", 9 }, { "ambisonics", 9 },
        { "  Pitch Shift\t", 2 }, { "REVERB", 3 }, { " Stereo ", 9 },
        { "shift", -1 }, { "other", -1 }, { "Fx", -1 }, { "", -1 }, { "pitch  shift", -1 }, { "eqs", -1 },
    };

    for (const auto& [word, index] : cases)
        EXPECT_EQ (categoryIndexForName (word), index) << "'" << word << "'";
}

// One table for the whole classification: declared texts first, the name only when they name no
// category, Other only when nothing is found, and never beside another category.
TEST (PluginCategories, ClassificationTable)
{
    struct Case
    {
        juce::StringArray texts;
        const char* name;
        const char* maker;
        PluginCategorySet expected;
    };

    const std::vector<Case> cases {
        // Declared texts: split at "|", empty parts and unknown words ignored, the name unread.
        { { "Fx|Delay" }, "Tape Echo Comp", "Maker", { C::Delay } },
        { { "  DYNAMICS  |fx" }, "Plain", "", { C::Dynamics } },
        { { "Fx|Pitch Shift" }, "Plain", "", { C::PitchShift } },
        { { "Fx|Shift" }, "Plain", "", { C::Other } },
        { { "Fx|Stereo" }, "Plain", "", { C::SoundField } },
        { { "Surround|Fx" }, "Plain", "", { C::SoundField } },
        { { "Fx|Unknown|Spatial", "Fx|EQ", "eq" }, "Plain", "", { C::EQ, C::SoundField } },
        { { "", "|", "||Fx|" }, "Plain", "", { C::Other } },
        { { "Fx|Tools" }, "Big Compressor", "", { C::Dynamics } },
        { {}, "", "", { C::Other } },
        { {}, "Plain", "Other", { C::Other } },

        // The maker is taken out of the name wherever it occurs, in any letter case.
        { {}, "Reverb", "VER", { C::Other } },
        { {}, "Smoother Comp", "Other", { C::Dynamics } },
        { {}, "Smoother", "Other", { C::Other } },
        { {}, "Acme Delay", "acme", { C::Delay } },
        { {}, "Gate", "", { C::Dynamics } },

        // "fabfilter" goes from every name, so its "filter" never makes an EQ.
        { {}, "FabFilter Pro-C 2", "FabFilter", { C::Dynamics } },
        { {}, "fabfilter pro-c", "Other", { C::Dynamics } },
        { {}, "FabFilter", "", { C::Other } },
        { {}, "Filter", "", { C::EQ } },

        // "de-" means noise reduction alone, unless it is "de-ess".
        { {}, "De-Reverb", "", { C::NoiseReduction } },
        { {}, "Side-Chain Comp", "", { C::NoiseReduction } },
        { {}, "De-Esser", "", { C::Dynamics } },
        { {}, "Deesser Tape", "", { C::Dynamics, C::Harmonic } },

        // Keywords match inside words; whole words only after "-_.()" become spaces.
        { {}, "Navigate", "", { C::Dynamics } },
        { {}, "Ambience", "", { C::SoundField } },
        { {}, "Compass", "", { C::Other } },
        { {}, "comp_2", "", { C::Dynamics } },
        { {}, "3d-pan", "", { C::SoundField } },
        { {}, "(Clip)", "", { C::Harmonic } },
        { {}, "Hum.Width Nova DS Amp", "", { C::EQ, C::Dynamics, C::Harmonic, C::NoiseReduction, C::SoundField } },
        { {}, "Clean  Wind", "", { C::NoiseReduction } },
        { {}, "My\tcomp", "", { C::Other } },
        { {}, "Comp.Light", "", { C::Dynamics } },

        // A name ending in "eq" is an EQ, also without a separator.
        { {}, "Freq", "", { C::EQ } },
        { {}, "Linear EQ", "", { C::EQ } },
        { {}, "eqx", "", { C::Other } },

        // Several categories from one name.
        { {}, "Tape Echo", "", { C::Delay, C::Harmonic } },
        { {}, "Mono To Stereo Widener", "", { C::SoundField } },
        { {}, "Tone Free Melodyne Dither", "", { C::PitchShift, C::Dither } },
    };

    for (const auto& c : cases)
    {
        const auto result = categoriesForPlugin (c.texts, c.name, c.maker);
        EXPECT_EQ (describe (result), describe (c.expected))
            << "texts '" << c.texts.joinIntoString ("', '") << "', name '" << c.name << "', maker '" << c.maker << "'";

        EXPECT_FALSE (result.empty());

        if (result.count (C::Other) != 0)
        {
            EXPECT_EQ (result.size(), 1u) << "Other beside another category";
        }
    }

    // The guess alone may come back empty; the classification then says Other.
    EXPECT_TRUE (guessCategoriesFromName ("Plain", "").empty());
    EXPECT_EQ (describe (guessCategoriesFromName ("De-Reverb Tape", "")), describe ({ C::NoiseReduction }));
}

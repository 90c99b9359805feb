#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** The plug-ins found on disk for the chooser, without loading any of them: one group per plug-in
    format, each with a maker index and a category index. An entry's menu item id is its position
    in `entries` plus 1. Built afresh for every opening of the chooser; never changed once built. */
struct PluginCatalogue
{
    struct Entry
    {
        juce::String formatName;
        juce::String fileOrIdentifier;   // the path exactly as the format's search returned it
        juce::String name;               // the file name without extension; never empty
    };

    struct Item
    {
        juce::String name;
        int id = 0;
    };

    struct Group
    {
        juce::String name;
        // Ordered by juce::String's case-sensitive comparison (operator< is String::compare).
        std::map<juce::String, std::map<juce::String, int>> byMaker;
        // Keyed by category display name; each array sorted by natural name order.
        std::map<juce::String, juce::Array<Item>> byCategory;
    };

    juce::Array<Entry> entries;
    juce::Array<Group> groups;
};

/** A new catalogue of the plug-ins in the default folders of each registered format, without
    loading any: names from the file names, makers and categories from the module information
    and the categories file. Reads only; the product's own bundle is never listed. */
PluginCatalogue buildPluginCatalogue (juce::AudioPluginFormatManager& formats);

/** The catalogue as text, "\n"-ended lines: for each group, "<group> | <category> | <name>" for
    each plug-in of each category in category order, then "<group> | maker: <maker> | <name>"
    for each name of each maker. */
juce::String makeCatalogueListing (const PluginCatalogue& catalogue);

/** Replaces the file with the listing (UTF-8 without byte-order mark, CR LF line ends, through a
    temporary file beside it). A file that cannot be written is left as it was, silently. */
void writeCatalogueListing (const PluginCatalogue& catalogue, const juce::File& file);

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

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the chooser knows about a plug-in file without loading it: the category it reported the
// last time it was hosted (kept in the categories file, one JSON object mapping each plug-in's
// file or identifier to its category text), and the maker and sub-categories written in a VST3
// bundle's module information. Nothing is kept in memory; message thread only.

/** The categories file; it need not exist. */
juce::File getCategoriesFile();

/** Records a hosted plug-in's category under its file or identifier. Writes only when the stored
    text differs; a description without category or identifier touches nothing. */
void rememberCategory (const juce::PluginDescription& description);

/** The maker named by a VST3 bundle's module information, or "Other". */
juce::String readVendorFromModuleInfo (const juce::File& plugin);

/** The sub-categories of both module information files of a VST3 bundle, each once, in the order
    met; empty when there are none. */
juce::StringArray readSubCategoriesFromModuleInfo (const juce::File& plugin);

/** Parses a small JSON file of ours or of a plug-in's maker. A missing file, one that is not a
    regular file (a folder, a FIFO, a device), one larger than maxJsonFileBytes, text that is
    not JSON and text nested deeper than maxJsonDepth all give a void var, without blocking
    and without exhausting the stack. */
juce::var readJsonFile (const juce::File& file);

/** Exactly the framework's multi-line JSON text of a value, except that characters outside ASCII
    are written as they are (UTF-8 once saved), not as escapes: the framework writes characters
    beyond the Basic Multilingual Plane as surrogate escapes that its own parser cannot read back. */
juce::String toJsonText (const juce::var& value);

constexpr juce::int64 maxJsonFileBytes = 8 * 1024 * 1024;
constexpr int maxJsonDepth = 64;

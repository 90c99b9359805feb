#pragma once

#include <juce_core/juce_core.h>

/** The VST3 files and bundles under the given folders, as the framework's VST3 search lists them
    (a name ending in ".vst3" that exists; bundles not descended into; other folders searched
    recursively, hidden ones and those reached through links included; each folder's entries in
    the order the system gives them; paths as reached, not resolved) except that a folder whose
    resolved path was already searched is not searched again, so a link loop or two links to one
    folder cannot list its bundles many times or make the search endless. */
juce::StringArray searchVst3Files (const juce::FileSearchPath& folders);

/*
 * Collects VST3 paths by walking folders recursively, with one set of visited paths shared by the
 * whole search.
 */
#include "editor/PluginFolderSearch.h"

#include <set>
#include <string>

#if ! JUCE_WINDOWS
 #include <cstdlib>
#endif

namespace
{
    /** The folder's path with every link resolved, or empty when it cannot be resolved. */
    std::string resolvedPath (const juce::File& folder)
    {
       #if JUCE_WINDOWS
        return folder.getFullPathName().toLowerCase().toStdString();
       #else
        std::string result;

        // Given a null buffer, realpath allocates the result, which has to be freed here; on
        // failure it returns null and the path stays empty.
        if (auto* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr))
        {
            result = resolved;
            std::free (resolved);
        }

        return result;
       #endif
    }

    bool isVst3File (const juce::File& f)
    {
       #if JUCE_WINDOWS
        // Only a plain file counts here, so a folder with this extension is searched like any
        // other.
        return f.hasFileExtension (".vst3") && f.existsAsFile();
       #else
        return f.hasFileExtension (".vst3") && f.exists();
       #endif
    }

    void searchFolder (juce::StringArray& results, const juce::File& folder, std::set<std::string>& searched)
    {
        const auto resolved = resolvedPath (folder);

        // The path goes into the set before its entries are read, so a link back to this folder
        // stops at once instead of recursing.
        if (resolved.empty() || ! searched.insert (resolved).second)
            return;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto f = entry.getFile();

            if (isVst3File (f))
                results.add (f.getFullPathName());
            else if (f.isDirectory())
                searchFolder (results, f, searched);
        }
    }
}

juce::StringArray searchVst3Files (const juce::FileSearchPath& folders)
{
    juce::StringArray results;
    std::set<std::string> searched;

    for (int i = 0; i < folders.getNumPaths(); ++i)
        searchFolder (results, folders[i], searched);

    return results;
}

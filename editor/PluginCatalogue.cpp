/*
 * Gathers the plug-in files of each registered format into a catalogue and can write that out as
 * text. For each file it takes the maker and sub-categories from the module information, adds any
 * category stored for that path, and has categoriesForPlugin turn the texts into categories. Each
 * listed file gets one entry, whose id goes into both indexes of its group. The category lists are
 * filled in search order and sorted at the end, since the listing and the menus read them as they
 * stand.
 */
#include "editor/PluginCatalogue.h"

#include "editor/CategoriesStore.h"
#include "editor/PluginCategories.h"
#include "editor/PluginFolderSearch.h"

#include <algorithm>

namespace
{
    const char* const ownProductName = "Orvane Vantrel";

    /** The categories file's entries, for exact (case-sensitive) lookup by path. */
    std::map<juce::String, juce::String> readStoredCategories()
    {
        std::map<juce::String, juce::String> stored;
        const auto parsed = readJsonFile (getCategoriesFile());

        // A result that is not a JSON object gives a null pointer here, and so an empty map.
        if (auto* object = parsed.getDynamicObject())
            for (const auto& property : object->getProperties())
                stored[property.name.toString()] = property.value.toString();

        return stored;
    }

    juce::StringArray findPluginFiles (juce::AudioPluginFormat& format)
    {
        const auto folders = format.getDefaultLocationsToSearch();

        // The framework's own VST3 search follows link loops without end.
        if (dynamic_cast<juce::VST3PluginFormat*> (&format) != nullptr)
            return searchVst3Files (folders);

        return format.searchPathsForPlugins (folders, true, true);
    }

    bool isListedBefore (const PluginCatalogue::Item& a, const PluginCatalogue::Item& b)
    {
        const auto natural = a.name.compareNatural (b.name);
        // Natural order can rate two different spellings as equal, for example names that differ
        // only in case; the exact comparison then gives them a fixed order.
        return natural != 0 ? natural < 0 : a.name.compare (b.name) < 0;
    }

    // A merge sort: the natural order is not guaranteed to be consistent for every pair of names
    // a folder can hold, and std::sort may then run out of bounds; merging cannot.
    void sortItems (PluginCatalogue::Item* first, PluginCatalogue::Item* last)
    {
        if (last - first < 2)
            return;

        auto* middle = first + (last - first) / 2;
        sortItems (first, middle);
        sortItems (middle, last);
        std::inplace_merge (first, middle, last, isListedBefore);
    }
}

PluginCatalogue buildPluginCatalogue (juce::AudioPluginFormatManager& formats)
{
    JUCE_ASSERT_MESSAGE_THREAD

    PluginCatalogue catalogue;
    const auto stored = readStoredCategories();

    for (auto* format : formats.getFormats())
    {
        PluginCatalogue::Group group;
        group.name = format->getName();

        for (const auto& path : findPluginFiles (*format))
        {
            const juce::File file (path);
            const auto name = file.getFileNameWithoutExtension();

            // The test is on the prefix, so a name with a suffix after the product name is skipped
            // too.
            if (name.isEmpty() || name.startsWith (ownProductName))
                continue;

            const auto maker = readVendorFromModuleInfo (file);
            auto categoryTexts = readSubCategoriesFromModuleInfo (file);

            const auto found = stored.find (path);

            if (found != stored.end() && found->second.isNotEmpty())
                categoryTexts.add (found->second);

            catalogue.entries.add ({ group.name, path, name });
            // Read after the add, so the first entry gets id 1 and id - 1 is its index.
            const auto id = catalogue.entries.size();

            // A second file with the same maker and name replaces the earlier id here, while the
            // category lists keep an item for each.
            group.byMaker[maker][name] = id;

            for (auto category : categoriesForPlugin (categoryTexts, name, maker))
                group.byCategory[pluginCategoryName (category)].add ({ name, id });
        }

        // Every listed file puts a key into byMaker, so an empty map means the format had nothing
        // to list.
        if (! group.byMaker.empty())
            catalogue.groups.add (std::move (group));
    }

    for (auto& group : catalogue.groups)
        for (auto& [category, items] : group.byCategory)
            sortItems (items.begin(), items.end());

    return catalogue;
}

juce::String makeCatalogueListing (const PluginCatalogue& catalogue)
{
    // One stream rather than growing a String line by line, which copies the text each time.
    juce::MemoryOutputStream out;

    for (const auto& group : catalogue.groups)
    {
        // Walks the fixed names because the map itself is in alphabetical order.
        for (auto* category : pluginCategoryNames)
        {
            const auto items = group.byCategory.find (category);

            if (items != group.byCategory.end())
                for (const auto& item : items->second)
                    out << group.name << " | " << category << " | " << item.name << "\n";
        }

        for (const auto& [maker, names] : group.byMaker)
            for (const auto& entry : names)
                out << group.name << " | maker: " << maker << " | " << entry.first << "\n";
    }

    return out.toUTF8();
}

void writeCatalogueListing (const PluginCatalogue& catalogue, const juce::File& file)
{
    file.replaceWithText (makeCatalogueListing (catalogue));
}

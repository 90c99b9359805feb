/*
 * Turns a catalogue into the chooser's popup menus and turns the numbers they return back into
 * actions. buildChooserMenu nests a menu per group, each listing its plug-ins by category and
 * again by maker, under the ids from the catalogue; chooserActionFor maps such an id to an entry.
 * For a chosen file, findDescriptions fetches the plug-ins it holds, buildChoiceMenu numbers them
 * and choiceIndexFor reads the answer. Ids start at 1 because a popup returns 0 when it is
 * dismissed.
 */
#include "editor/PluginMenus.h"

#include "editor/PluginCategories.h"

namespace PluginMenus
{
    namespace
    {
        juce::PopupMenu groupMenu (const PluginCatalogue::Group& group, bool pluginSet,
                                   const juce::String& hostedName, juce::LookAndFeel* lookAndFeel)
        {
            // Compares names only, so two files of the same name are both ticked.
            auto isHosted = [&] (const juce::String& text) { return pluginSet && text == hostedName; };

            juce::PopupMenu menu;
            menu.setLookAndFeel (lookAndFeel);
            menu.addSectionHeader ("Category");

            for (const auto* categoryName : pluginCategoryNames)
            {
                const auto found = group.byCategory.find (categoryName);

                // A category without plug-ins gets no submenu.
                if (found == group.byCategory.end() || found->second.isEmpty())
                    continue;

                juce::PopupMenu categoryMenu;
                categoryMenu.setLookAndFeel (lookAndFeel);
                bool holdsHosted = false;

                // Items keep the order of the catalogue, which has sorted them already.
                for (const auto& item : found->second)
                {
                    const auto ticked = isHosted (item.name);
                    holdsHosted = holdsHosted || ticked;
                    categoryMenu.addItem (item.id, item.name, true, ticked);
                }

                // The last argument ticks the submenu itself, so the way to the hosted plug-in
                // shows before it is opened; it is passed after the loop has seen all items.
                menu.addSubMenu (categoryName, categoryMenu, true, nullptr, holdsHosted);
            }

            menu.addSeparator();
            menu.addSectionHeader ("Manufacturer");

            for (const auto& [maker, names] : group.byMaker)
            {
                juce::PopupMenu makerMenu;
                makerMenu.setLookAndFeel (lookAndFeel);
                bool holdsHosted = false;

                for (const auto& [name, id] : names)
                {
                    const auto ticked = isHosted (name);
                    holdsHosted = holdsHosted || ticked;
                    makerMenu.addItem (id, name, true, ticked);
                }

                menu.addSubMenu (maker, makerMenu, true, nullptr, holdsHosted);
            }

            return menu;
        }
    }

    juce::PopupMenu buildChooserMenu (const PluginCatalogue& catalogue, bool pluginSet,
                                      const juce::String& hostedName, juce::LookAndFeel* lookAndFeel)
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel (lookAndFeel);

        for (const auto& group : catalogue.groups)
            menu.addSubMenu (group.name, groupMenu (group, pluginSet, hostedName, lookAndFeel));

        if (pluginSet)
        {
            menu.addSeparator();   // adds nothing to an empty menu
            menu.addItem (takeOutItemId, "Take the plugin out");
        }

        return menu;
    }

    juce::PopupMenu buildChoiceMenu (const juce::OwnedArray<juce::PluginDescription>& descriptions,
                                     juce::LookAndFeel* lookAndFeel)
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel (lookAndFeel);

        for (int i = 0; i < descriptions.size(); ++i)
            menu.addItem (i + 1, descriptions.getUnchecked (i)->name);

        return menu;
    }

    std::shared_ptr<juce::OwnedArray<juce::PluginDescription>>
        findDescriptions (juce::AudioPluginFormatManager& formats, const juce::String& formatName,
                          const juce::String& fileOrIdentifier)
    {
        auto found = std::make_shared<juce::OwnedArray<juce::PluginDescription>>();

        // The loop does not stop at the first match, so formats sharing a name add to the same
        // array.
        for (auto* format : formats.getFormats())
            if (format->getName() == formatName)
                format->findAllTypesForFile (*found, fileOrIdentifier);

        return found;
    }

    juce::String couldNotOpenText (const juce::String& name)
    {
        return name + " could not be opened";
    }

    ChooserAction chooserActionFor (int resultId, int numEntries)
    {
        if (resultId <= 0)
            return {};

        // Before the entry range: this id always means taking the plug-in out.
        if (resultId == takeOutItemId)
            return { ChooserAction::Kind::takeOut, -1 };

        // With 3 entries, ids 1 to 3 give indexes 0 to 2 and id 4 gives nothing.
        if (resultId <= numEntries)
            return { ChooserAction::Kind::open, resultId - 1 };

        return {};
    }

    int choiceIndexFor (int resultId, int numDescriptions)
    {
        // Result 2 of 3 gives index 1; 0 and 4 give -1.
        return resultId >= 1 && resultId <= numDescriptions ? resultId - 1 : -1;
    }
}

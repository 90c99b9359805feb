#pragma once

#include "editor/PluginCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The chooser's menus, built from a catalogue without showing them, and what their results mean.
    The editor shows the menus and acts on the results. */
namespace PluginMenus
{
    /** The chooser's item that takes the hosted plug-in out. Entry ids run from 1 upwards. */
    constexpr int takeOutItemId = 100000;

    /** The chooser: a submenu per group, each with its categories (in the fixed category order)
        and its makers; then, only while a plug-in is set, a separator and "Take the plugin out".
        Items whose text equals the hosted name are ticked while a plug-in is set, and so are the
        category and maker submenus that hold them. Every menu and submenu is drawn by the given
        look and feel (may be null). */
    juce::PopupMenu buildChooserMenu (const PluginCatalogue& catalogue, bool pluginSet,
                                      const juce::String& hostedName, juce::LookAndFeel* lookAndFeel);

    /** The popup for a file that holds several plug-ins: one item per description, id position + 1. */
    juce::PopupMenu buildChoiceMenu (const juce::OwnedArray<juce::PluginDescription>& descriptions,
                                     juce::LookAndFeel* lookAndFeel);

    /** The descriptions of the plug-ins in a chosen file: what every registered format of that
        exact name (in registration order) finds in it. Shared, so the second popup's result can
        still read them. Empty when the file is gone or broken. */
    std::shared_ptr<juce::OwnedArray<juce::PluginDescription>>
        findDescriptions (juce::AudioPluginFormatManager& formats, const juce::String& formatName,
                          const juce::String& fileOrIdentifier);

    /** The status line's text for a chosen plug-in in which nothing was found. */
    juce::String couldNotOpenText (const juce::String& name);

    /** What a result of the chooser asks for. */
    struct ChooserAction
    {
        enum class Kind { nothing, takeOut, open };

        Kind kind = Kind::nothing;
        int entryIndex = -1;   // for open: the position in the catalogue's entries
    };

    /** The meaning of a chooser result: 0 or less (dismissed) nothing; the take-out id takes the
        plug-in out whatever the number of entries; 1..numEntries opens entry id - 1; else nothing. */
    ChooserAction chooserActionFor (int resultId, int numEntries);

    /** The description a result of the choice popup picks, or -1 for none (dismissed, out of range). */
    int choiceIndexFor (int resultId, int numDescriptions);
}

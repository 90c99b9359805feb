/*
 * Passes each call straight to the one editor it was built with and keeps no copy of anything, so
 * a test always reads the window's present state, and a change made through a returned reference
 * changes the window itself. Controls and handlers are reached through the same object: a test can
 * move a control or set a field, call a handler, and then read the result back.
 */
#pragma once

#include "editor/VantrelEditor.h"

// The one way tests reach inside the plug-in's window: its controls, its hosted editors and the
// handlers that the framework or the processor would call.
namespace testsupport
{
    // Owns nothing and must not outlive its editor. EditorRig makes a new one for each window it
    // opens and drops it before the window.
    class EditorAccess
    {
    public:
        explicit EditorAccess (VantrelEditor& e) : editor (e) {}

        // The index is not checked here and must name an existing fader; -1 would turn into a huge
        // size_t.
        juce::Slider& fader (int i)                 { return editor.faders[(size_t) i]; }
        juce::Label& valueLabel (int i)             { return editor.valueLabels[(size_t) i]; }
        GlassField& pluginField()                   { return editor.pluginField; }
        VantrelEditor::IconTab& midTab()            { return editor.midTab; }
        VantrelEditor::IconTab& sideTab()           { return editor.sideTab; }
        VantrelEditor::IconTab& stereoTab()         { return editor.stereoTab; }
        VantrelEditor::IconTab& dualMonoTab()       { return editor.dualMonoTab; }
        VantrelEditor::Headphones& midHeadphones()  { return editor.midHeadphones; }
        VantrelEditor::Headphones& sideHeadphones() { return editor.sideHeadphones; }
        juce::ToggleButton& bypassToggle()          { return editor.bypassToggle; }
        juce::ToggleButton& msToggle()              { return editor.msToggle; }
        DotsButton& dotsButton()                    { return editor.dotsButton; }

        // Null while slot k holds no editor. The window keeps ownership, so the pointer must not
        // be deleted or kept past a change of that slot.
        juce::AudioProcessorEditor* hostedEditor (int k)  { return editor.hostedEditors[(size_t) k].get(); }
        juce::AudioPluginInstance* editorInstance (int k) { return editor.editorInstances[(size_t) k]; }
        int shownInstance() const                   { return editor.shownInstance; }
        const juce::String& statusLine() const      { return editor.statusLine; }
        // Sets the text alone and asks for no repaint, so a test can plant a line and see whether
        // a later handler replaces it.
        void setStatusLine (const juce::String& s)  { editor.statusLine = s; }
        const juce::Image& backgroundCache() const  { return editor.backgroundCache; }
        bool bothListenLatch() const                { return editor.bothListenLatch; }
        bool showsMidSide() const                   { return editor.showsMidSide; }
        int cachedLatency() const                   { return editor.cachedLatency; }

        void refreshFromProcessor()                 { editor.refreshFromProcessor(); }
        // Runs one tick at once on the calling thread, so no message loop has to run and no time
        // has to pass.
        void timerTick()                            { editor.timerCallback(); }
        void updateChannelNames()                   { editor.updateChannelNames(); }
        void showInstanceInterface (int k)          { editor.showInstanceInterface (k); }

        // The chooser, the settings menu and the shortcuts panel
        using Catalogue = VantrelEditor::Catalogue;
        using Descriptions = VantrelEditor::Descriptions;

        GlassMenuLnf& menuLnf()                     { return editor.menuLnf; }
        ShortcutsPanel* shortcutsPanel()            { return editor.shortcutsPanel.get(); }
        void showShortcuts()                        { editor.showShortcuts(); }
        // Takes the id as a JUCE menu reports it, where 0 means dismissed without a choice.
        void settingsMenuResult (int id)            { editor.settingsMenuResult (id); }
        void pluginMenuResult (int id, const Catalogue& c) { editor.pluginMenuResult (id, c); }
        void pluginChoiceResult (int id, const Descriptions& d) { editor.pluginChoiceResult (id, d); }
        void openPluginNamed (const juce::String& formatName, const juce::String& fileOrIdentifier, const juce::String& name)
        {
            editor.openPluginNamed (formatName, fileOrIdentifier, name);
        }

        /** The result handlers exactly as the menus get them, to be called after the window has gone. */
        std::function<void (int)> pluginMenuCallback (std::shared_ptr<const Catalogue> c) { return editor.pluginMenuCallback (std::move (c)); }
        std::function<void (int)> pluginChoiceCallback (std::shared_ptr<const Descriptions> d) { return editor.pluginChoiceCallback (std::move (d)); }
        std::function<void (int)> settingsMenuCallback() { return editor.settingsMenuCallback(); }

    private:
        // A reference cannot be pointed at another window, so a reopened window needs a new
        // accessor.
        VantrelEditor& editor;
    };
}

#pragma once

#include "editor/DotsButton.h"
#include "editor/GlassField.h"
#include "editor/PluginCatalogue.h"
#include "editor/ShortcutsPanel.h"
#include "lookandfeel/GlassMenuLnf.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class VantrelProcessor;

namespace testsupport { class EditorAccess; }

/** Colour of everything that belongs to Mid (or left): its fader tracks and listen button. */
inline const juce::Colour midColour { 0xff2fa8e0 };

/** Colour of everything that belongs to Side (or right). */
inline const juce::Colour sideColour { 0xff45c9a4 };

/** The plug-in's window: gain faders with value boxes, mode and interface tabs, listen buttons,
    bypass and M/S switches, the plug-in chooser field and, below the controls, the editor of the
    hosted plug-in. The editor's own controls are laid out in design units and shown 1.2 times
    larger; hosted editors keep their own pixel size and the window is fitted to the shown one.
    Everything here runs on the message thread. */
class VantrelEditor : public juce::AudioProcessorEditor,
                      private juce::ChangeListener,
                      private juce::ComponentListener,
                      private juce::Timer
{
public:
    using Catalogue = PluginCatalogue;

    /** A pill-shaped tab showing an optional stroked icon and dot: the mode tabs and the
        interface tabs. Its toggle state is set by the editor, never by a click. */
    struct IconTab : public juce::Button
    {
        IconTab() : juce::Button ({}) {}

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** Fill while the toggle state is on. */
        juce::Colour onColour;

        /** Makes the icon in icon units (a 34 x 24 box centred on the tab); empty for none. */
        std::function<juce::Path()> makeIcon;

        /** Centre of a small dot in icon units; an x below 0 means no dot. */
        juce::Point<float> dot { -1.0f, -1.0f };
    };

    /** A round listen button with a headphones glyph, lit while its toggle state is on. */
    struct Headphones : public juce::Button
    {
        Headphones() : juce::Button ("Listen") {}

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** Fill of the disc while the toggle state is on. */
        juce::Colour onColour;
    };

    explicit VantrelEditor (VantrelProcessor& processor);
    ~VantrelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Factor between design units and window pixels. */
    static constexpr float uiScale = 1.2f;

    /** The fader grid in design units, shared by layout and painting. */
    static int faderWidth (int designWidth);
    static int faderX (int designWidth, int column);

    /** The icons the tabs show. */
    static juce::Path stereoTabIcon();
    static juce::Path dualMonoTabIcon();
    static juce::Path midIcon();
    static juce::Path sideIcon();
    static juce::Path leftIcon();
    static juce::Path rightIcon();

private:
    friend class testsupport::EditorAccess;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    void refreshFromProcessor();
    void readDeveloperSwitches();
    void deleteHostedEditor (int k);

    // Layout and sizing
    void fitToHostedEditor();
    void showInstanceInterface (int k);
    static int measureToggleWidth (const juce::Button& button);

    // Controls
    void setUpFader (int i);
    void faderValueChanged (int i);
    void valueTextEdited (int i);
    void updateListenButtons();
    void toggleListen (int button);
    void updateChannelNames();

    // Catalogue: the plug-ins on disk, found afresh at every request without loading any.
    Catalogue buildCatalogue() const;
    void writeCatalogueListing (const juce::String& path) const;   // VNT_BENCH_MENU

    // Plug-in chooser. Menu results arrive later; the callbacks hold a safe pointer to the
    // window and do nothing once it has gone.
    void showPluginMenu();                                          // the chooser field's click
    juce::PopupMenu::Options makeMenuOptions (juce::Component* target);
    std::function<void (int)> pluginMenuCallback (std::shared_ptr<const Catalogue> catalogue);
    void pluginMenuResult (int resultId, const Catalogue& catalogue);
    void openPluginNamed (const juce::String& formatName, const juce::String& fileOrIdentifier,
                          const juce::String& name);
    using Descriptions = juce::OwnedArray<juce::PluginDescription>;
    std::function<void (int)> pluginChoiceCallback (std::shared_ptr<const Descriptions> descriptions);
    void pluginChoiceResult (int resultId, const Descriptions& descriptions);

    // Settings menu and shortcuts panel
    void showSettingsMenu();                                        // the dots button's click
    std::function<void (int)> settingsMenuCallback();
    void settingsMenuResult (int resultId);
    void showShortcuts();
    void closeOverlayPanel();                                       // only from a posted message

    //==============================================================================
    // Declaration order is destruction order in reverse: every attachment goes before the
    // control it is bound to, and menuLnf outlives every child component.
    VantrelProcessor& processorRef;
    GlassMenuLnf menuLnf;
    juce::Image backgroundCache;
    // backgroundCache drawn at the window's scale over the palette's background, once per window
    // size: a scaled image draw on every paint would cost several times the repaint budget.
    juce::Image scaledBackground;

    std::array<juce::Slider, 4> faders;
    std::array<juce::Label, 4> valueLabels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> faderAttachments;

    GlassField pluginField { "field" };
    IconTab midTab, sideTab, stereoTab, dualMonoTab;
    int cachedLatency = -1;

    Headphones midHeadphones, sideHeadphones;
    bool bothListenLatch = false;

    juce::ToggleButton bypassToggle { "Bypass" };
    DotsButton dotsButton { "settings" };

    // The open shortcuts overlay, null while closed.
    std::unique_ptr<ShortcutsPanel> shortcutsPanel;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    juce::ToggleButton msToggle { "M/S" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> msAttachment;
    bool showsMidSide = true;

    std::array<std::unique_ptr<juce::AudioProcessorEditor>, 2> hostedEditors;
    std::array<juce::AudioPluginInstance*, 2> editorInstances {};
    int shownInstance = 0;
    bool fitting = false;
    juce::String statusLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelEditor)
};

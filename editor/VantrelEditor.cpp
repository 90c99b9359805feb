#include "editor/VantrelEditor.h"
#include "editor/CategoriesStore.h"
#include "editor/PluginMenus.h"

#include "lookandfeel/GlassBlur.h"

#include "processor/VantrelProcessor.h"

#include <cstdlib>

namespace
{
    // Red, green and blue each scaled by 0.8 and truncated; alpha kept.
    juce::Colour darkenedForTab (juce::Colour c)
    {
        const auto scale = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * 0.8f); };
        return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
    }

    const juce::Colour modeTabOnColour { 0x29ffffff };

    // Developer switches are read with the C runtime's lookup, as numbers the way atol reads them.
    const char* environmentValue (const char* name)
    {
        return std::getenv (name);
    }
}

VantrelEditor::VantrelEditor (VantrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setLookAndFeel (&menuLnf);
    menuLnf.hostComponent = this;
    menuLnf.menuScale = 1.2f;

    for (int i = 0; i < 4; ++i)
        setUpFader (i);

    for (juce::Button* b : std::initializer_list<juce::Button*> { &pluginField, &midTab, &sideTab, &stereoTab, &dualMonoTab })
    {
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }

    pluginField.onClick = [this] { showPluginMenu(); };

    midTab.onColour = darkenedForTab (midColour);
    sideTab.onColour = darkenedForTab (sideColour);
    midTab.onClick = [this] { showInstanceInterface (0); };
    sideTab.onClick = [this] { showInstanceInterface (1); };

    stereoTab.onColour = modeTabOnColour;
    dualMonoTab.onColour = modeTabOnColour;
    stereoTab.makeIcon = stereoTabIcon;
    dualMonoTab.makeIcon = dualMonoTabIcon;
    stereoTab.setTooltip ("Stereo: one instance of the plugin, fed Mid and Side as a pair");
    dualMonoTab.setTooltip ("Dual mono: one instance for Mid, one for Side");
    stereoTab.onClick = [this] { processorRef.setMode (Stereo); };
    dualMonoTab.onClick = [this] { processorRef.setMode (DualMono); };

    midHeadphones.onColour = midColour;
    sideHeadphones.onColour = sideColour;
    midHeadphones.onClick = [this] { toggleListen (ListenMid); };
    sideHeadphones.onClick = [this] { toggleListen (ListenSide); };

    for (auto* b : { &midHeadphones, &sideHeadphones })
    {
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }

    updateListenButtons();

    if (processorRef.apvts.getParameter ("bypass") != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts, "bypass", bypassToggle);

    addAndMakeVisible (bypassToggle);

    if (processorRef.apvts.getParameter ("ms") != nullptr)
        msAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts, "ms", msToggle);

    msToggle.setTooltip ("Off: no M/S matrix, the hosted plugin processes left and right as they come.");
    msToggle.onClick = [this] { updateChannelNames(); };
    addAndMakeVisible (msToggle);

    // One unit more than the empty window: the first fit below always resizes.
    setSize (888, 358);

    readDeveloperSwitches();

    dotsButton.setMouseClickGrabsKeyboardFocus (false);
    dotsButton.onClick = [this] { showSettingsMenu(); };
    addAndMakeVisible (dotsButton);

    processorRef.addChangeListener (this);
    refreshFromProcessor();
    startTimer (100);

    // The shortcuts panel can be opened at once for snapshots of it.
    if (juce::SystemStats::getEnvironmentVariable ("ORVANE_SNAP_SHORTCUTS", {}).isNotEmpty())
        showShortcuts();
}

VantrelEditor::~VantrelEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();

    // Open menus call back into the editor and draw with its look and feel.
    juce::PopupMenu::dismissAllActiveMenus();

    shortcutsPanel.reset();
    processorRef.removeChangeListener (this);

    // The processor outlives the editor, so the hosted instances still exist here.
    for (int k = 0; k < 2; ++k)
        deleteHostedEditor (k);

    setLookAndFeel (nullptr);
}

void VantrelEditor::readDeveloperSwitches()
{
    if (const char* value = environmentValue ("VNT_BENCH_MS"))
        if (auto* ms = processorRef.apvts.getParameter ("ms"))
            ms->setValueNotifyingHost (std::atol (value) != 0 ? 1.0f : 0.0f);

    if (const char* value = environmentValue ("VNT_BENCH_LISTEN"))
    {
        if (auto* listen = processorRef.apvts.getParameter ("listen"))
        {
            const auto& range = listen->getNormalisableRange();
            listen->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) std::atol (value))));
        }

        updateListenButtons();
    }

    if (const char* value = environmentValue ("VNT_BENCH_MENU"))
        writeCatalogueListing (juce::String::fromUTF8 (value));
}

//==============================================================================
void VantrelEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshFromProcessor();
}

void VantrelEditor::refreshFromProcessor()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool dualMono = processorRef.mode == DualMono;
    stereoTab.setToggleState (! dualMono, juce::dontSendNotification);
    dualMonoTab.setToggleState (dualMono, juce::dontSendNotification);

    pluginField.setButtonText (processorRef.pluginSet ? processorRef.getHostedPluginName()
                                                      : juce::String ("Choose a plugin..."));
    statusLine = processorRef.getStatusText();

    // During the first message of an exchange no instance is live, so both hosted editors go
    // while their instances still exist; the second message makes the new ones.
    for (int k = 0; k < 2; ++k)
    {
        auto* live = processorRef.getInstance (k);

        if (live == editorInstances[(size_t) k])
            continue;

        deleteHostedEditor (k);
        editorInstances[(size_t) k] = live;

        if (live == nullptr)
            continue;

        juce::PluginDescription description;
        live->fillInPluginDescription (description);
        rememberCategory (description);

        std::unique_ptr<juce::AudioProcessorEditor> editor;

        if (live->hasEditor())
            editor.reset (live->createEditorIfNeeded());

        if (editor == nullptr)
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*live);

        // A new hosted editor starts hidden; showInstanceInterface shows the chosen one.
        editor->setVisible (false);
        addChildComponent (*editor);
        editor->addComponentListener (this);
        hostedEditors[(size_t) k] = std::move (editor);
    }

    midTab.setVisible (dualMono);
    sideTab.setVisible (dualMono);
    updateChannelNames();
    showInstanceInterface (dualMono ? shownInstance : 0);
}

void VantrelEditor::deleteHostedEditor (int k)
{
    if (auto& editor = hostedEditors[(size_t) k])
    {
        editor->removeComponentListener (this);
        editor.reset();
    }
}

void VantrelEditor::timerCallback()
{
    updateListenButtons();

    const int latency = processorRef.totalLatency;

    if (latency != cachedLatency)
    {
        cachedLatency = latency;
        repaint (0, 0, getWidth(), juce::jmin (getHeight(), 48));
    }
}

//==============================================================================
VantrelEditor::Catalogue VantrelEditor::buildCatalogue() const
{
    return buildPluginCatalogue (processorRef.formatManager);
}

void VantrelEditor::writeCatalogueListing (const juce::String& path) const
{
    // A relative path names a file in the current folder, as the C runtime would open it.
    ::writeCatalogueListing (buildCatalogue(), juce::File::getCurrentWorkingDirectory().getChildFile (path));
}

//==============================================================================
void VantrelEditor::showPluginMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Shared with the result handler, so the ids keep their meaning however long the menu stays open.
    auto catalogue = std::make_shared<const Catalogue> (buildCatalogue());

    // An empty menu opens nothing, and its handler is dropped uncalled.
    PluginMenus::buildChooserMenu (*catalogue, processorRef.pluginSet, processorRef.getHostedPluginName(), &menuLnf)
        .showMenuAsync (makeMenuOptions (&pluginField), pluginMenuCallback (std::move (catalogue)));
}

juce::PopupMenu::Options VantrelEditor::makeMenuOptions (juce::Component* target)
{
    // An ordinary top-level popup at the target: no capture, and not scaled again by the window.
    return menuLnf.makeMenuOptions (target, false);
}

std::function<void (int)> VantrelEditor::pluginMenuCallback (std::shared_ptr<const Catalogue> catalogue)
{
    return [safe = juce::Component::SafePointer<VantrelEditor> (this), catalogue = std::move (catalogue)] (int resultId)
    {
        if (safe != nullptr)
            safe->pluginMenuResult (resultId, *catalogue);
    };
}

void VantrelEditor::pluginMenuResult (int resultId, const Catalogue& catalogue)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto action = PluginMenus::chooserActionFor (resultId, catalogue.entries.size());

    if (action.kind == PluginMenus::ChooserAction::Kind::takeOut)
    {
        processorRef.unloadPlugin();
    }
    else if (action.kind == PluginMenus::ChooserAction::Kind::open)
    {
        const auto& entry = catalogue.entries.getReference (action.entryIndex);
        openPluginNamed (entry.formatName, entry.fileOrIdentifier, entry.name);
    }
}

void VantrelEditor::openPluginNamed (const juce::String& formatName, const juce::String& fileOrIdentifier,
                                     const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto found = PluginMenus::findDescriptions (processorRef.formatManager, formatName, fileOrIdentifier);

    if (found->isEmpty())
    {
        // The hosted plug-in, if any, stays; the next change message replaces the text.
        statusLine = PluginMenus::couldNotOpenText (name);
        repaint();
        return;
    }

    if (found->size() == 1)
    {
        processorRef.loadPlugin (*found->getFirst(), (HostingMode) processorRef.mode, {}, {}, false);
        return;
    }

    PluginMenus::buildChoiceMenu (*found, &menuLnf)
        .showMenuAsync (makeMenuOptions (&pluginField), pluginChoiceCallback (std::move (found)));
}

std::function<void (int)> VantrelEditor::pluginChoiceCallback (std::shared_ptr<const Descriptions> descriptions)
{
    return [safe = juce::Component::SafePointer<VantrelEditor> (this), descriptions = std::move (descriptions)] (int resultId)
    {
        if (safe != nullptr)
            safe->pluginChoiceResult (resultId, *descriptions);
    };
}

void VantrelEditor::pluginChoiceResult (int resultId, const Descriptions& descriptions)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto index = PluginMenus::choiceIndexFor (resultId, descriptions.size());

    if (index >= 0)
        processorRef.loadPluginWithCurrentMode (*descriptions.getUnchecked (index));
}

//==============================================================================
void VantrelEditor::showSettingsMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Drawn over a blurred picture of the window, inside it.
    buildSettingsMenu (&menuLnf).showMenuAsync (menuLnf.makeMenuOptions (&dotsButton, true), settingsMenuCallback());
}

std::function<void (int)> VantrelEditor::settingsMenuCallback()
{
    return [safe = juce::Component::SafePointer<VantrelEditor> (this)] (int resultId)
    {
        if (safe != nullptr)
            safe->settingsMenuResult (resultId);
    };
}

void VantrelEditor::settingsMenuResult (int resultId)
{
    if (resultId == shortcutsMenuItemId)
        showShortcuts();
}

void VantrelEditor::showShortcuts()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shortcutsPanel != nullptr)
        return;

    shortcutsPanel = std::make_unique<ShortcutsPanel> (shortcutRows());

    // Taken once, before the panel is a child, so the picture shows the window without it.
    shortcutsPanel->backdrop = blurImageForGlass (createComponentSnapshot (getLocalBounds(), true, 1.0f));

    // The close is posted, so the panel is never deleted inside its own mouse or key handler.
    shortcutsPanel->onClose = [safe = juce::Component::SafePointer<VantrelEditor> (this)]
    {
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->closeOverlayPanel();
        });
    };

    shortcutsPanel->setVisible (true);
    addChildComponent (*shortcutsPanel, -1);
    showInstanceInterface (shownInstance);   // hides the hosted editors while the panel is open
    resized();
    shortcutsPanel->grabKeyboardFocus();
}

void VantrelEditor::closeOverlayPanel()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shortcutsPanel == nullptr)
        return;

    removeChildComponent (shortcutsPanel.get());
    shortcutsPanel.reset();
    showInstanceInterface (shownInstance);
}

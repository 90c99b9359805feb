#pragma once

#include "lookandfeel/OrvaneLookAndFeel.h"

/** The editor's look and feel: the product's controls, with popup menus drawn larger by
    menuScale and, when opened through makeMenuOptions with a backdrop, as frosted glass over a
    blurred capture of hostComponent. */
class GlassMenuLnf : public orvane::LookAndFeel
{
public:
    GlassMenuLnf() = default;
    ~GlassMenuLnf() override;

    /** Options for a menu attached to target (may be null). With a backdrop asked for and a host
        set, the host is captured and blurred as the backdrop and becomes the menu's parent. */
    juce::PopupMenu::Options makeMenuOptions (juce::Component* target, bool withBackdrop);

    //==============================================================================
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;

    /** Menus are already drawn at menuScale. Scaling a top-level menu with its target as well
        would multiply in the transform that the editor gives its controls, so it is not done. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;

    //==============================================================================
    /** Captured for the backdrop and made the parent of menus with a backdrop; not owned. */
    juce::Component* hostComponent = nullptr;

    /** The blurred quarter-size capture of hostComponent from the last backdrop request. */
    juce::Image backdrop;

    /** The menu window most recently prepared; null once that window is gone. */
    juce::Component::SafePointer<juce::Component> menuWindow;

    /** Factor for the fonts, insets and item sizes of menus. */
    float menuScale = 1.2f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassMenuLnf)
};

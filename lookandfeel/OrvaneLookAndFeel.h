#pragma once

#include "lookandfeel/GlassBlur.h"
#include "lookandfeel/GlassPanel.h"
#include "lookandfeel/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane
{
    /** The product's dark glass style for the framework's standard controls and popup menus.
        Everything not overridden here is the fourth-generation look and feel with this colour
        table. */
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel();

        /** Installs the product's colour table on this look and feel. */
        void applyPalette();

        //==============================================================================
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                const juce::Drawable* icon, const juce::Colour* textColour) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;
        juce::Font getPopupMenuFont() override;

        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        void drawLabel (juce::Graphics&, juce::Label&) override;
        juce::Font getLabelFont (juce::Label&) override;

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        juce::Font getSliderPopupFont (juce::Slider&) override;

        /** The palette that all drawing reads; the product's one palette, never owned. */
        const ThemePalette* const palette;

    protected:
        /** A popup-menu item with its sizes multiplied by scale. Without drawsSubmenuArrow the
            item leaves no room for an arrow and draws none. */
        void drawScaledPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                                      bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                      bool hasSubMenu, const juce::String& text,
                                      float scale, bool drawsSubmenuArrow);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };
}

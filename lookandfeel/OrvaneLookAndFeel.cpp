/*
 * Paints buttons, switches, combo boxes, labels, sliders and popup menus in one theme. The
 * constructor selects the palette, and applyPalette copies its colours into JUCE's colour ids.
 * Painting then draws on two sources: some methods look up an id, which a single component can
 * override, while others read the palette or a theme constant directly. After a change of palette,
 * applyPalette has to run again, or the two sources disagree. Popup rows go through one painter
 * with a scale factor, which derived looks can share.
 */
#include "lookandfeel/OrvaneLookAndFeel.h"

namespace orvane
{
    namespace
    {
        // Component bounds as the float box that fills and 1-unit strokes are drawn on.
        juce::Rectangle<float> boxOf (float width, float height)
        {
            // The half-unit inset puts the centre of a 1-unit stroke on pixel centres, so the line
            // stays sharp and inside the component. A 100 by 24 component gives a box from 0.5 to
            // 99.5 across and 0.5 to 23.5 down. Sizes below 1 give an empty box, not a negative
            // one.
            return { 0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f) };
        }

        juce::Rectangle<float> boxOf (const juce::Component& c)
        {
            return boxOf ((float) c.getWidth(), (float) c.getHeight());
        }
    }

    LookAndFeel::LookAndFeel()
        : palette (&themePalette)
    {
        // Needs palette to be set already, which the initialiser list has done.
        applyPalette();
    }

    void LookAndFeel::applyPalette()
    {
        using namespace juce;
        const auto accentEdge = accentColour.brighter (0.4f);

        setColour (ResizableWindow::backgroundColourId,          palette->background);
        setColour (Label::textColourId,                          palette->text);
        // drawLabel fills with this colour on each paint, so a label shows what lies behind it
        // unless it sets a background of its own.
        setColour (Label::backgroundColourId,                    Colours::transparentBlack);
        setColour (Label::textWhenEditingColourId,               palette->text);
        setColour (Label::backgroundWhenEditingColourId,         fieldColour);
        setColour (Label::outlineWhenEditingColourId,            accentEdge);
        setColour (TextEditor::textColourId,                     palette->text);
        setColour (TextEditor::backgroundColourId,               fieldColour);
        setColour (TextEditor::outlineColourId,                  palette->control);
        setColour (TextEditor::focusedOutlineColourId,           accentEdge);
        setColour (TextEditor::highlightColourId,                accentColour.withAlpha ((uint8) 0x80));
        setColour (CaretComponent::caretColourId,                palette->text);
        setColour (Slider::trackColourId,                        accentColour);
        setColour (Slider::backgroundColourId,                   trackColour);
        setColour (TextButton::buttonColourId,                   palette->control);
        setColour (TextButton::textColourOffId,                  palette->text);
        setColour (TextButton::textColourOnId,                   palette->text);
        setColour (ToggleButton::textColourId,                   palette->text);
        setColour (ComboBox::textColourId,                       palette->text);
        setColour (ComboBox::backgroundColourId,                 palette->control);
        // drawComboBox paints its own glass panel and reads neither this id nor the background id
        // above.
        setColour (ComboBox::outlineColourId,                    Colours::transparentBlack);
        // JUCE makes a menu window opaque when this colour is opaque. An alpha below 1 keeps the
        // window see-through where the desktop allows it, which the area outside the panel's
        // rounded corners relies on.
        setColour (PopupMenu::backgroundColourId,                menuColour.withAlpha (0.9f));
        setColour (PopupMenu::textColourId,                      palette->text);
        setColour (PopupMenu::headerTextColourId,                palette->textDim);
        // The row painter in this class fills highlights with menuHighlightColour and writes in
        // white, so changing these two ids alone doesn't alter its rows.
        setColour (PopupMenu::highlightedBackgroundColourId,     accentColour);
        setColour (PopupMenu::highlightedTextColourId,           Colours::white);
        setColour (AlertWindow::backgroundColourId,              palette->surface);
        setColour (AlertWindow::textColourId,                    palette->text);
        setColour (AlertWindow::outlineColourId,                 alertOutlineColour);
    }

    //==============================================================================
    juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)  { return mulishFont (12.5f); }
    // The same 12.5 is written out in positionComboBoxText, and the text button height in
    // drawButtonText; change them together so that measured and painted text agree.
    juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)           { return mulishFont (12.5f); }
    juce::Font LookAndFeel::getAlertWindowFont()                        { return mulishFont (12.5f); }
    juce::Font LookAndFeel::getAlertWindowMessageFont()                 { return mulishFont (13.0f); }
    // Has to match the height that drawScaledPopupMenuItem uses at scale 1, because menus are
    // measured with this font but painted with that one. A look that paints at another scale must
    // override this too, as GlassMenuLnf does.
    juce::Font LookAndFeel::getPopupMenuFont()                          { return mulishFont (13.0f); }
    juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)          { return mulishFont (13.0f, juce::Font::bold); }
    juce::Font LookAndFeel::getAlertWindowTitleFont()                   { return mulishFont (15.0f, juce::Font::bold); }

    // Keeps the label's own height and bold weight but replaces its typeface. A 16-unit "Bold
    // Italic" font comes back as bold at 16, without the slant.
    juce::Font LookAndFeel::getLabelFont (juce::Label& label)
    {
        // Only a style that names the bold weight as a word is bold: "Bold Italic" is, "SemiBold" is not.
        const auto& own = label.getFont();
        const auto bold = own.getTypefaceStyle().containsWholeWordIgnoreCase ("Bold");
        return mulishFont (own.getHeight(), bold ? juce::Font::bold : juce::Font::plain);
    }

    //==============================================================================
    void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const auto dim = button.isEnabled() ? 1.0f : 0.4f;
        const auto box = boxOf (button);
        // Half the height as the radius gives fully round ends.
        const auto corner = box.getHeight() / 2.0f;

        // The alpha of the colour passed in picks the style: anything visible gives a solid pill
        // without an outline, and a fully transparent colour gives the outlined form below.
        if (backgroundColour.getAlpha() != 0)
        {
            // Down is tested before highlighted, since a button being pressed is usually under the
            // mouse as well.
            auto fill = shouldDrawButtonAsDown        ? backgroundColour.darker (0.2f)
                      : shouldDrawButtonAsHighlighted ? backgroundColour.brighter (0.12f)
                                                      : backgroundColour;
            g.setColour (fill.withMultipliedAlpha (dim));
            g.fillRoundedRectangle (box, corner);
            return;
        }

        // A transparent button is an outline; its press and hover washes stay visible when disabled.
        if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        {
            g.setColour (juce::Colours::white.withAlpha (shouldDrawButtonAsDown ? 0.12f : 0.07f));
            g.fillRoundedRectangle (box, corner);
        }

        // Drawn after the wash so that the outline stays on top of it.
        g.setColour (buttonOutlineColour.withMultipliedAlpha (dim));
        g.drawRoundedRectangle (box, corner, 1.0f);
    }

    void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                 : juce::TextButton::textColourOffId);
        // Multiplying keeps whatever alpha the colour already has, where withAlpha would replace
        // it.
        if (! button.isEnabled())
            colour = colour.withMultipliedAlpha (0.45f);

        g.setColour (colour);
        g.setFont (mulishFont (12.5f));
        // Leaves 8 units at each side. The final false means that text too long for this is cut
        // off without an ellipsis.
        g.drawText (button.getButtonText(),
                    juce::Rectangle<int> (8, 0, juce::jmax (0, button.getWidth() - 16), button.getHeight()),
                    juce::Justification::centred, false);
    }

    void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool)
    {
        const auto w = (float) button.getWidth();
        const auto box = boxOf (button);
        const auto halfHeight = box.getHeight() / 2.0f;

        drawGlassPanel (g, box, halfHeight, juce::Colours::white, shouldDrawButtonAsHighlighted ? 0.09f : 0.055f);

        g.setColour (palette->text);
        g.setFont (mulishFont (12.5f));
        // The 53 units are 12 on the left and 41 on the right. The text therefore ends at w - 41,
        // which is 5.5 short of the switch track at w - 35.5.
        g.drawText (button.getButtonText(),
                    juce::Rectangle<int> (12, 0, juce::jmax (0, button.getWidth() - 53), juce::jmax (0, button.getHeight() - 1)),
                    juce::Justification::centredLeft, false);

        const auto on = button.getToggleState();
        // Adding the box's own 0.5 offset brings this to half the button's height: at 24 high, 0.5
        // + 11.5 = 12.
        const auto centreY = 0.5f + halfHeight;
        const auto trackX = w - 35.5f;

        g.setColour (on ? switchOnColour : juce::Colours::white.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (trackX, centreY - 8.5f, 30.0f, 17.0f, 8.5f);

        // The 14-unit knob keeps a gap of 1.5 to the 30 by 17 track in both positions: off it
        // starts at 1.5, on it ends at 14.5 + 14 = 28.5. Above and below, the gap is (17 - 14) / 2
        // = 1.5 too.
        const juce::Rectangle<float> knob (trackX + (on ? 14.5f : 1.5f), centreY - 7.0f, 14.0f, 14.0f);
        juce::Path knobShape;
        knobShape.addEllipse (knob);
        // The shadow goes down first so that the knob covers its middle and only the soft edge
        // shows.
        juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 3, { 0, 1 }).drawForPath (g, knobShape);

        g.setColour (juce::Colours::white);
        g.fillEllipse (knob);
    }

    //==============================================================================
    void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
    {
        const auto w = (float) width, h = (float) height;

        // Passing true counts the mouse over child components as well; the text label covers most
        // of the box, and without it the hover tint would vanish there.
        drawGlassPanel (g, boxOf (w, h), h / 2.0f, juce::Colours::white, box.isMouseOver (true) ? 0.1f : 0.065f);

        juce::Path chevron;
        // The chevron is 7 wide and 3.5 high, centred 15 units from the right edge.
        chevron.startNewSubPath (w - 18.5f, h / 2.0f - 1.75f);
        chevron.lineTo (w - 15.0f, h / 2.0f + 1.75f);
        chevron.lineTo (w - 11.5f, h / 2.0f - 1.75f);

        g.setColour (palette->textDim);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // The label ends at 12 + (w - 34) = w - 22, leaving 3.5 units before the chevron's left
        // tip at w - 18.5. Boxes narrower than 34 get a label of no width.
        label.setBounds (12, 0, juce::jmax (0, box.getWidth() - 34), box.getHeight());
        label.setFont (mulishFont (12.5f));
    }

    //==============================================================================
    void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
    {
        g.fillAll (label.findColour (juce::Label::backgroundColourId));

        // While editing, the label's text editor draws the text itself.
        if (label.isBeingEdited())
            return;

        auto colour = label.findColour (juce::Label::textColourId);
        if (! label.isEnabled())
            colour = colour.withMultipliedAlpha (0.5f);

        g.setColour (colour);
        // Going through getLabelFont makes the painted text use the theme's typeface even when the
        // label holds another font.
        g.setFont (getLabelFont (label));
        // The text is held to one line and squeezed sideways, down to the label's minimum scale,
        // before it is shortened.
        g.drawFittedText (label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                          label.getJustificationType(), 1, label.getMinimumHorizontalScale());
    }

    //==============================================================================
    void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float, float, juce::Slider::SliderStyle,
                                        juce::Slider& slider)
    {
        const auto left = (float) x;
        const auto right = (float) (x + width);
        const auto span = right - left;
        const auto centreY = (float) y + (float) height * 0.5f;

        g.setColour (trackColour);
        g.fillRoundedRectangle (left, centreY - 1.0f, span, 2.0f, 1.0f);

        // A range symmetric about zero fills from the zero point, so cuts and boosts read alike.
        auto origin = left;
        // The tolerance absorbs rounding in ranges such as -0.1 to 0.1. Asking the slider for the
        // position of zero respects a skewed range. For -24 to 24 without skew, on a track from 10
        // to 210, the origin is 110, and a position of 60 fills from 60 to 110. A range of 0 to
        // 100 keeps its origin at the left end.
        if (std::abs (slider.getMinimum() + slider.getMaximum()) < 1.0e-6)
            origin = left + (float) slider.valueToProportionOfLength (0.0) * span;

        const auto fillStart = juce::jmin (sliderPos, origin);
        const auto fillLength = juce::jmax (sliderPos, origin) - fillStart;

        // At or very near the origin no bar is drawn and just the thumb marks the value.
        if (fillLength > 0.5f)
        {
            auto fill = slider.findColour (juce::Slider::trackColourId);
            if (! slider.isEnabled())
                fill = fill.withMultipliedAlpha (0.4f);

            g.setColour (fill);
            g.fillRoundedRectangle (fillStart, centreY - 2.0f, fillLength, 4.0f, 1.0f);
        }

        // The 2-unit thumb is centred on the position but held inside the track. On a track from
        // 10 to 210, position 10 puts it at 10 instead of 9, and position 210 puts it at 208
        // instead of 209.
        const auto thumbX = left > sliderPos - 1.0f ? left : juce::jmin (right - 2.0f, sliderPos - 1.0f);
        g.setColour (palette->text);
        g.fillRoundedRectangle (thumbX, centreY - 7.0f, 2.0f, 14.0f, 1.0f);
    }

    //==============================================================================
    void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
    {
        // The tint is nearly solid because no blurred picture lies behind it. GlassMenuLnf also
        // falls back to this panel when it has no backdrop to show.
        drawGlassPanel (g, boxOf ((float) width, (float) height), 8.0f, menuColour, 0.9f);
    }

    void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
    {
        g.setColour (palette->textDim);
        g.setFont (mulishFont (11.5f));
        g.drawText (sectionName,
                    juce::Rectangle<int> (area.getX() + 12, area.getY(), juce::jmax (0, area.getWidth() - 24), area.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                         bool hasSubMenu, const juce::String& text, const juce::String&,
                                         const juce::Drawable*, const juce::Colour*)
    {
        // Shortcut text, icon and custom text colour are not drawn, and at this call submenu
        // entries get no arrow.
        drawScaledPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, 1.0f, false);
    }

    // Shared row painter for all menu scales. The scale applies to fonts, insets, corners and
    // strokes but not to the area, which the caller must already have sized to suit.
    void LookAndFeel::drawScaledPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                               bool hasSubMenu, const juce::String& text,
                                               float scale, bool drawsSubmenuArrow)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        if (isSeparator)
        {
            const auto l = (float) x + 8.0f * scale;
            const auto r = (float) (x + w) - 8.0f * scale;

            g.setColour (juce::Colours::white.withAlpha (0.1f));
            // In a row narrower than 16 * scale the two insets meet or cross, and nothing is
            // drawn.
            if (r > l)
                g.fillRect (juce::Rectangle<float> (l, (float) (y + h / 2), r - l, 1.0f));

            return;
        }

        const juce::Rectangle<float> itemBox ((float) x + 5.0f * scale, (float) y + 0.5f,
                                              juce::jmax (0.0f, (float) w - 10.0f * scale),
                                              (float) juce::jmax (0, h - 1));
        const auto corner = 5.0f * scale;
        juce::Colour textColour;

        // An inactive item under the mouse takes the other branch, so it never looks selectable.
        if (isHighlighted && isActive)
        {
            g.setColour (menuHighlightColour);
            g.fillRoundedRectangle (itemBox, corner);
            textColour = juce::Colours::white;
        }
        else
        {
            // The pale wash is the sole sign of a ticked item, as no tick mark is drawn. On an
            // active highlighted row the highlight takes its place.
            if (isTicked)
            {
                g.setColour (juce::Colours::white.withAlpha (0.09f));
                g.fillRoundedRectangle (itemBox, corner);
            }

            textColour = isActive ? palette->text : palette->textDim.withAlpha (0.6f);
        }

        const auto showsArrow = hasSubMenu && drawsSubmenuArrow;
        const auto inset = juce::roundToInt (13.0f * scale);
        // Room is reserved just when an arrow is drawn. At scale 1.2 the inset is 16 and the arrow
        // room 17, so a row 200 wide leaves 200 - 32 - 17 = 151 for text.
        const auto arrowRoom = showsArrow ? juce::roundToInt (14.0f * scale) : 0;

        g.setColour (textColour);
        g.setFont (mulishFont (13.0f * scale));
        g.drawText (text,
                    juce::Rectangle<int> (x + inset, y, juce::jmax (0, juce::jmax (0, w - 2 * inset) - arrowRoom), h),
                    juce::Justification::centredLeft, true);

        if (! showsArrow)
            return;

        // The arrow's centre line. In that 200-wide row it lies at 183.2 and the arrow spans about
        // 181.1 to 185.3, clear of the text, which ends at 167.
        const auto k = (float) (x + w) - 14.0f * scale;
        const auto n = (float) (y + h / 2);

        juce::Path arrow;
        arrow.startNewSubPath (k - 1.75f * scale, n - 3.5f * scale);
        arrow.lineTo (k + 1.75f * scale, n);
        arrow.lineTo (k - 1.75f * scale, n + 3.5f * scale);

        // Built from the text colour, so the arrow follows the highlighted, normal and inactive
        // states at slightly lower strength.
        g.setColour (textColour.withMultipliedAlpha (0.8f));
        g.strokePath (arrow, juce::PathStrokeType (1.3f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

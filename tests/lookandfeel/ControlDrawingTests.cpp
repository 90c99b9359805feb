/*
 * Draws single controls through the look and feel into off-screen images and compares chosen
 * pixels with colours and positions worked out by hand. Most tests wrap a control in Styled, which
 * attaches the fixture's look and feel, set the control's state, and call one drawing method
 * inside probe::render; a few render the whole component instead, so the framework supplies the
 * positions. The font and combo text layout tests draw nothing and check returned or assigned
 * values. Expected geometry is written for the exact sizes used, so changing a control's size
 * means working out its probe points again.
 */
#include "lookandfeel/OrvaneLookAndFeel.h"

#include "PixelProbe.h"

#include <gtest/gtest.h>

using juce::Colour;
namespace Colours = juce::Colours;

namespace
{
    // Alpha is tested along with the colour channels because the glass areas are white at low
    // alpha: their red, green and blue alone would pass. Each channel may fall 15 short of 255,
    // which leaves room for slightly incomplete edge coverage.
    bool isWhiteish (Colour c)    { return c.getAlpha() >= 0xf0 && c.getRed() >= 0xf0 && c.getGreen() >= 0xf0 && c.getBlue() >= 0xf0; }

    const Colour text (0xffeeeff4);

    /** A component sized and given the product's look and feel for the length of a test. */
    template <typename ComponentType>
    struct Styled
    {
        // Everything after the size goes to the component's constructor, so (lnf, 120, 30, "HIH")
        // builds a button with that text, and a label takes its name first and then its text.
        template <typename... Args>
        Styled (orvane::LookAndFeel& lnf, int w, int h, Args&&... args) : component (std::forward<Args> (args)...)
        {
            // The look and feel is attached before the size is set, so any layout done on resizing
            // already uses it.
            component.setLookAndFeel (&lnf);
            component.setSize (w, h);
        }

        // The destructor body runs before the member is destroyed, so the component lets go of the
        // look and feel while both still exist.
        ~Styled()    { component.setLookAndFeel (nullptr); }

        ComponentType component;
    };

    class ControlDrawing : public ::testing::Test
    {
    protected:
        // Googletest builds a new fixture for each test, so no test sees another's look and feel,
        // and this one outlives every Styled object local to a test body.
        orvane::LookAndFeel lnf;
    };
}

//==============================================================================
TEST_F (ControlDrawing, FontsAreMulishAtTheirSizes)
{
    juce::TextButton button;
    juce::ComboBox combo;
    juce::Slider slider;

    struct Case { const char* name; juce::Font font; float height; bool bold; };
    // The button font is asked for with a height of 40 and must still be 12.5, so a tall button
    // does not get larger text.
    const Case cases[] = {
        { "getTextButtonFont",         lnf.getTextButtonFont (button, 40), 12.5f, false },
        { "getComboBoxFont",           lnf.getComboBoxFont (combo),        12.5f, false },
        { "getAlertWindowFont",        lnf.getAlertWindowFont(),           12.5f, false },
        { "getAlertWindowMessageFont", lnf.getAlertWindowMessageFont(),    13.0f, false },
        { "getPopupMenuFont",          lnf.getPopupMenuFont(),             13.0f, false },
        { "getSliderPopupFont",        lnf.getSliderPopupFont (slider),    13.0f, true },
        { "getAlertWindowTitleFont",   lnf.getAlertWindowTitleFont(),      15.0f, true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), "Mulish") << c.name;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.name;
    }
}

// The label's family is replaced and its height kept. Bold is recognised as a separate word in any
// case: "Bold Italic" and "bold" count, while "SemiBold" and "ExtraBold" merely contain the
// letters and stay regular. Italic is dropped in every case.
TEST_F (ControlDrawing, LabelFontKeepsTheHeightAndIsBoldOnlyForTheWordBold)
{
    struct Case { const char* style; bool bold; };

    for (auto c : { Case { "Regular", false }, Case { "Bold", true }, Case { "Bold Italic", true }, Case { "bold", true },
                    Case { "SemiBold", false }, Case { "ExtraBold", false }, Case { "Italic", false } })
    {
        juce::Label label;
        label.setFont (juce::Font ("Some Family", c.style, 26.0f));

        const auto font = lnf.getLabelFont (label);
        EXPECT_EQ (font.getTypefaceName(), "Mulish") << c.style;
        EXPECT_FLOAT_EQ (font.getHeight(), 26.0f) << c.style;
        EXPECT_EQ (font.isBold(), c.bold) << c.style;
        EXPECT_FALSE (font.isItalic()) << c.style;
    }
}

//==============================================================================
TEST_F (ControlDrawing, OpaqueButtonIsAPillShadedByState)
{
    // The expected values follow from the base 0xff2f3038. For red, 0x2f is 47: brighter by 0.12
    // gives 255 - 208 / 1.12, about 69 or 0x45, and darker by 0.2 gives 47 / 1.2, about 39 or
    // 0x27. Disabled leaves the colour alone and scales alpha to 0.4 x 255 = 102, or 0x66.
    struct Case { bool enabled, highlighted, down; juce::uint32 expected; };

    for (auto c : { Case { true,  false, false, 0xff2f3038 },
                    Case { true,  true,  false, 0xff45464d },    // brighter by 0.12
                    Case { true,  false, true,  0xff27282e },    // darker by 0.2
                    Case { true,  true,  true,  0xff27282e },    // down wins over highlighted
                    Case { false, false, false, 0x662f3038 } })  // 0.4 of the alpha
    {
        Styled<juce::TextButton> button (lnf, 100, 24);
        button.component.setEnabled (c.enabled);

        const auto image = probe::render (100, 24, [&] (juce::Graphics& g)
        {
            // Highlighted and down are passed as arguments, so no mouse state has to be simulated;
            // the enabled state is set on the component itself.
            lnf.drawButtonBackground (g, button.component, Colour (0xff2f3038), c.highlighted, c.down);
        });

        EXPECT_TRUE (probe::pixelIs (image, 50, 12, Colour (c.expected), 1))
            << "enabled " << c.enabled << " highlighted " << c.highlighted << " down " << c.down;

        // The ends are half-circles: the corners stay empty.
        EXPECT_EQ (probe::at (image, 1, 1).getAlpha(), 0);
        // On a 24 high pill the end circle on the left has its centre at (12, 12) and radius 12.
        // The centre of pixel (1, 1) is about 14.8 away, so it is clear of the curve; (98, 22) is
        // the same distance from the right-hand circle.
        EXPECT_EQ (probe::at (image, 98, 22).getAlpha(), 0);
    }
}

// A fully transparent background colour selects the outline style. Disabling dims the outline to
// 0x66 but leaves the wash as it was, which the last case shows by being disabled and pressed at
// once.
TEST_F (ControlDrawing, TransparentButtonIsAnOutlineWithUndimmedWashes)
{
    struct Case { bool enabled, highlighted, down; juce::uint32 centre, outline; };

    for (auto c : { Case { true,  false, false, 0x00000000, 0xff8a8b95 },
                    Case { true,  true,  false, 0x12ffffff, 0xff8a8b95 },
                    Case { true,  false, true,  0x1fffffff, 0xff8a8b95 },
                    Case { false, false, false, 0x00000000, 0x668a8b95 },
                    Case { false, false, true,  0x1fffffff, 0x668a8b95 } })
    {
        Styled<juce::TextButton> button (lnf, 100, 24);
        button.component.setEnabled (c.enabled);

        const auto image = probe::render (100, 24, [&] (juce::Graphics& g)
        {
            lnf.drawButtonBackground (g, button.component, Colours::transparentBlack, c.highlighted, c.down);
        });

        const auto label = juce::String ("enabled ") + (c.enabled ? "1" : "0") + " highlighted " + (c.highlighted ? "1" : "0")
                         + " down " + (c.down ? "1" : "0");
        EXPECT_TRUE (probe::pixelIs (image, 50, 12, Colour (c.centre), 1)) << label;

        // The 1-unit outline on the half-unit box covers the top and bottom pixel rows exactly;
        // the wash below it covers half of those rows.
        const auto outline = Colour (c.centre).withMultipliedAlpha (0.5f).overlaidWith (Colour (c.outline));
        // An opaque outline hides the wash under it, so the expected colour is then the outline's
        // own. When disabled and pressed the two add up: half the wash is about 0.06 alpha, the
        // outline 0.4, together about 0.44. Mixing twice rounds twice, hence the wider tolerance
        // of 2.
        EXPECT_TRUE (probe::pixelIs (image, 50, 0, outline, 2)) << label;
        EXPECT_TRUE (probe::pixelIs (image, 50, 23, outline, 2)) << label;
    }
}

TEST_F (ControlDrawing, ButtonTextIsCentredAndDimmedWhenDisabled)
{
    // Image pixels per unit. The finer image gives glyphs some fully covered pixels and lets
    // positions be measured in fractions of a unit; measured coordinates are divided by it again.
    constexpr int m = 8;

    struct Case { bool enabled, toggledOn; juce::uint32 expected; };

    // The disabled alpha 0x73 is 0.45 of 255, not the 0.4 used for the button's background. Red is
    // set as the "on" colour in every case, so the first two also show that it is ignored while
    // the button is off.
    for (auto c : { Case { true, false, 0xffeeeff4 }, Case { false, false, 0x73eeeff4 }, Case { true, true, 0xffff0000 } })
    {
        Styled<juce::TextButton> button (lnf, 120, 30, "HIH");
        button.component.setEnabled (c.enabled);
        button.component.setToggleState (c.toggledOn, juce::dontSendNotification);
        button.component.setColour (juce::TextButton::textColourOnId, Colours::red);

        const auto image = probe::render (120, 30, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button.component, false, false); }, m);

        EXPECT_TRUE (probe::near (probe::strongestPixel (image, image.getBounds()), Colour (c.expected), 1))
            << probe::hex (probe::strongestPixel (image, image.getBounds()));

        // "HIH" is symmetric and has no descenders, so the middle of its ink is the middle of the
        // text horizontally.
        const auto ink = probe::inkBounds (image, image.getBounds());
        EXPECT_NEAR (ink.getCentreX() / (float) m, 60.0f, 1.0f);
        EXPECT_NEAR (ink.getCentreY() / (float) m, 15.0f, 3.5f);   // where capitals sit depends on the font
    }
}

//==============================================================================
TEST_F (ControlDrawing, ToggleSwitchTrackAndKnobSitWhereTheStateSays)
{
    // 200 x 30: the track is (164.5, 6.5, 30, 17); the knob is 14 across at x 179 (on) or 166 (off), y 8.
    for (auto on : { true, false })
    {
        Styled<juce::ToggleButton> toggle (lnf, 200, 30);
        toggle.component.setToggleState (on, juce::dontSendNotification);

        const auto image = probe::render (200, 30, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle.component, false, false); });
        // The knob keeps 1.5 units from the track's edge. Off: 164.5 + 1.5 = 166. On: the track
        // ends at 194.5, so 194.5 - 1.5 - 14 = 179. Vertically it covers 6.5 + 1.5 = 8 to 22, with
        // its widest part at y 15.
        const auto knobLeft = on ? 179 : 166;

        // Knob: whole pixels just inside its left and right edges and its top and bottom are white.
        for (auto x : { knobLeft, knobLeft + 7, knobLeft + 13 })
        {
            EXPECT_TRUE (isWhiteish (probe::at (image, x, 15))) << "on " << on << " x " << x;
        }
        EXPECT_TRUE (isWhiteish (probe::at (image, knobLeft + 7, 9))) << "on " << on;
        EXPECT_TRUE (isWhiteish (probe::at (image, knobLeft + 7, 21))) << "on " << on;

        // One pixel beyond the knob on each side. When on, the green track fails the white test;
        // when off, the track is white but far too transparent to pass.
        for (auto p : { juce::Point<int> (knobLeft - 1, 15), juce::Point<int> (knobLeft + 14, 15),
                        juce::Point<int> (knobLeft + 7, 7), juce::Point<int> (knobLeft + 7, 22) })
            EXPECT_FALSE (isWhiteish (probe::at (image, p.x, p.y))) << "on " << on << " at " << p.toString();

        // The knob casts a shadow onto the track below it.
        EXPECT_LT (probe::at (image, knobLeft + 7, 22).getPixelARGB().getGreen(), on ? 0xc8 : 0x30) << "on " << on;

        // Track, away from the knob and its shadow: green when on, a faint white over the pill when off.
        const auto trackProbe = on ? juce::Point<int> (169, 15) : juce::Point<int> (189, 15);
        if (on)
        {
            EXPECT_TRUE (probe::pixelIs (image, trackProbe.x, trackProbe.y, Colour (0xff30d158)));
        }
        else
        {
            // The image starts out empty, so the pixel keeps the combined alpha of the track and
            // the pill beneath it, which is why 0x35 is well above the pill's own 0x0e.
            EXPECT_TRUE (probe::pixelIs (image, trackProbe.x, trackProbe.y, Colours::white.withAlpha ((juce::uint8) 0x35), 2));
        }

        // Outside the track on both sides is the glass pill alone (white at 0.055).
        EXPECT_TRUE (probe::pixelIs (image, 161, 15, Colours::white.withAlpha ((juce::uint8) 0x0e), 1));
        // The track ends at 194.5, so this column is past it but still on the pill. 0.055 x 255 is
        // 14, or 0x0e.
        EXPECT_TRUE (probe::pixelIs (image, 197, 15, Colours::white.withAlpha ((juce::uint8) 0x0e), 1));
    }
}

TEST_F (ControlDrawing, TogglePillBrightensWhenHighlightedAndIgnoresTheEnabledState)
{
    for (auto highlighted : { false, true })
        for (auto enabled : { true, false })
        {
            // The button has no text and its switch starts at 164.5, so the probe at (100, 15)
            // sees the pill alone. Highlighting raises its alpha from 0x0e to 0x17, about 0.09.
            Styled<juce::ToggleButton> toggle (lnf, 200, 30);
            toggle.component.setEnabled (enabled);
            const auto image = probe::render (200, 30, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle.component, highlighted, false); });

            EXPECT_TRUE (probe::pixelIs (image, 100, 15, Colours::white.withAlpha ((juce::uint8) (highlighted ? 0x17 : 0x0e)), 1))
                << "highlighted " << highlighted << " enabled " << enabled;
        }
}

TEST_F (ControlDrawing, ToggleLabelStaysInItsAreaLeftOfTheSwitch)
{
    // The text is made far longer than the label area so that its right-hand limit is tested. The
    // area starts at 12 and is 200 - 53 = 147 wide, ending at 159, short of the track at 164.5.
    Styled<juce::ToggleButton> toggle (lnf, 200, 30, "Bypass Bypass Bypass Bypass Bypass Bypass");
    const auto image = probe::render (200, 30, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle.component, false, false); });

    // Ink of the label is far more opaque than the glass around it.
    const auto ink = probe::opaqueBounds (image, { 0, 2, 163, 26 }, 0x60);
    // The checks below would mean nothing on an empty rectangle, so the test stops here if no
    // label was drawn.
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 12);
    // The first letter may start a little inside the area because glyphs have some blank space on
    // their left.
    EXPECT_LE (ink.getX(), 15);
    EXPECT_LE (ink.getRight(), 12 + 147);
    EXPECT_GE (ink.getRight(), 12 + 147 - 12);   // long text is cut near the end of the area, without an ellipsis
    EXPECT_NEAR (ink.getCentreY(), 14.5f, 4.0f);   // where capitals sit depends on the font
    EXPECT_TRUE (probe::near (probe::strongestPixel (image, ink), text, 2));

    // Narrower than 53 there is no room for a label at all.
    Styled<juce::ToggleButton> narrow (lnf, 50, 30, "Bypass");
    const auto small = probe::render (50, 30, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, narrow.component, false, false); });
    // At width 50 the label's width would be 50 - 53, which is negative. The searched strip stops
    // at x 14 so that the opaque knob is not mistaken for text.
    EXPECT_TRUE (probe::opaqueBounds (small, { 0, 2, 14, 26 }, 0x60).isEmpty());
}

//==============================================================================
TEST_F (ControlDrawing, ComboBoxIsAGlassPillWithAChevron)
{
    constexpr int m = 8;
    Styled<juce::ComboBox> combo (lnf, 120, 24);
    const auto image = probe::render (120, 24, [&] (juce::Graphics& g)
    {
        // The drawing method is called directly, so the box's child label is not painted and only
        // the pill and chevron appear.
        lnf.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, combo.component);
    }, m);

    auto at = [&] (float x, float y) { return probe::atPoint (image, { x, y }, m); };

    EXPECT_TRUE (probe::near (at (50.0f, 12.0f), Colours::white.withAlpha ((juce::uint8) 0x11), 1)) << probe::hex (at (50.0f, 12.0f));

    // Chevron (101.5, 10.25) - (105, 13.75) - (108.5, 10.25): on its arms and at its apex it is
    // the dimmed text colour, inside the V it is not.
    const Colour dim (0xff888b99);
    // The first two points are the midpoints of the arms, such as (101.5 + 105) / 2 = 103.25 and
    // (10.25 + 13.75) / 2 = 12. The others lie just above the apex and 0.4 in from each arm's
    // outer end.
    for (auto p : { juce::Point<float> (103.25f, 12.0f), juce::Point<float> (106.75f, 12.0f), juce::Point<float> (105.0f, 13.4f),
                    juce::Point<float> (101.9f, 10.65f), juce::Point<float> (108.1f, 10.65f) })
        EXPECT_TRUE (probe::near (at (p.x, p.y), dim, 1)) << p.toString() << " " << probe::hex (at (p.x, p.y));

    // Between the arms, below the apex, and left of the left arm's end. The last point rules out
    // square ends: it is about 0.71 from the end both along and across the arm, within the half
    // thickness of 0.75, whereas a rounded end does not reach the full distance of 1.
    for (auto p : { juce::Point<float> (105.0f, 11.0f), juce::Point<float> (105.0f, 15.2f), juce::Point<float> (100.5f, 10.25f) })
    {
        EXPECT_FALSE (probe::near (at (p.x, p.y), dim, 40)) << p.toString();
    }

    // Across the upper arm at its middle: covered 0.65 either side of the centre line (the
    // stroke is 1.5 thick), clear 1.1 away.
    const auto across = juce::Point<float> (1.0f, -1.0f) / std::sqrt (2.0f);
    // Half the stroke is 0.75, so 0.65 leaves 0.1 unit, nearly one pixel at this scale, between
    // the probe and the edge. For 0.65 the point is about (103.71, 11.54).
    for (auto d : { -0.65f, 0.65f })
    {
        const auto p = juce::Point<float> (103.25f, 12.0f) + across * d;
        EXPECT_TRUE (probe::near (at (p.x, p.y), dim, 1)) << p.toString() << " " << probe::hex (at (p.x, p.y));
    }
    // This is 0.35 beyond the edge of the stroke, nearly three image pixels, so edge smoothing
    // does not reach it.
    for (auto d : { -1.1f, 1.1f })
    {
        const auto p = juce::Point<float> (103.25f, 12.0f) + across * d;
        EXPECT_FALSE (probe::near (at (p.x, p.y), dim, 40)) << p.toString();
    }
}

TEST_F (ControlDrawing, ComboBoxTextSitsBesideTheChevron)
{
    Styled<juce::ComboBox> combo (lnf, 150, 26);
    juce::Label label;
    // The call sets both bounds and font. Using a separate label shows that the values come from
    // this call and not from the combo box's own layout.
    lnf.positionComboBoxText (combo.component, label);

    // The text starts 12 in and ends at 128, leaving 22 units at the right for the chevron.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (12, 0, 116, 26));
    EXPECT_EQ (label.getFont().getTypefaceName(), "Mulish");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.5f);
    EXPECT_FALSE (label.getFont().isBold());
}

//==============================================================================
namespace
{
    // One slider setting with the columns it should paint, for a track 200 wide that starts at x
    // 0.
    struct SliderCase
    {
        double minimum, maximum, value;
        bool enabled;
        int fillFrom, fillTo;   // whole pixels of the fill, or fillFrom == fillTo for none
        int thumb;              // left pixel of the 2-unit thumb
    };
}

// Only a range symmetric about zero fills from zero; -60..12 contains zero but still fills from
// the left. For -24 there, 36 / 72 of 200 puts the position at 100; for 6 in -12..12, 18 / 24
// gives 150. The thumb starts one pixel before the position, kept within the track.
TEST_F (ControlDrawing, LinearSliderFillsFromTheLeftOrFromZeroOnASymmetricRange)
{
    // Drawn at x 0, 200 wide and 20 high: rail rows 9-10, fill rows 8-11, thumb rows 3-16.
    const SliderCase cases[] = {
        { -60.0, 12.0, -24.0, true,   0, 100,  99 },
        { -60.0, 12.0,  12.0, true,   0, 200, 198 },   // thumb at the right edge: right - 2
        { -60.0, 12.0, -60.0, true,   0,   0,   0 },   // thumb at the left edge: left, not left - 1
        { -12.0, 12.0,   6.0, true, 100, 150, 149 },
        { -12.0, 12.0,  -6.0, true,  50, 100,  49 },
        { -12.0, 12.0,   0.0, true, 100, 100,  99 },   // at the origin there is no fill
        { -60.0, 12.0, -24.0, false,  0, 100,  99 },
    };

    for (const auto& c : cases)
    {
        Styled<juce::Slider> slider (lnf, 200, 20);
        // The range must come before the value, because setting a value limits it to the current
        // range.
        slider.component.setRange (c.minimum, c.maximum);
        slider.component.setValue (c.value, juce::dontSendNotification);
        slider.component.setEnabled (c.enabled);

        // The drawing method receives the position in pixels, so it is derived here just as the
        // framework would for a track starting at 0.
        const auto pos = (float) slider.component.valueToProportionOfLength (c.value) * 200.0f;
        const auto image = probe::render (200, 20, [&] (juce::Graphics& g)
        {
            lnf.drawLinearSlider (g, 0, 0, 200, 20, pos, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider.component);
        });

        const auto name = juce::String (c.minimum) + ".." + juce::String (c.maximum) + " at " + juce::String (c.value)
                        + (c.enabled ? "" : " disabled");
        // Disabling lowers only the fill to 0.4 alpha; the rail and thumb are expected unchanged
        // in the disabled case.
        const auto fill = c.enabled ? Colour (0xff161cfc) : Colour (0x66161cfc);

        for (int x = 0; x < 200; ++x)
        {
            if (x >= c.thumb - 1 && x <= c.thumb + 2)
                continue;   // the thumb's rounded ends

            // One column either side of each end of the fill is left unjudged because of its
            // rounded ends. For 100 to 150, columns 101 to 148 must be filled, and those below 99
            // or from 151 on must be empty.
            const auto inFill = x >= c.fillFrom + 1 && x < c.fillTo - 1;
            // With equal ends inFill can never be true, and the last term then makes every column
            // count as empty, including those next to the origin.
            const auto outOfFill = x < c.fillFrom - 1 || x >= c.fillTo + 1 || c.fillFrom == c.fillTo;

            if (inFill)
            {
                // Row 8 belongs to the fill but lies above the rail, so it shows the fill's colour
                // alone. The assertions in this loop end the test at the first wrong column
                // instead of reporting hundreds.
                ASSERT_TRUE (probe::pixelIs (image, x, 8, fill, 1)) << name;
            }
            else if (outOfFill)
            {
                ASSERT_EQ (probe::at (image, x, 8).getAlpha(), 0) << name << " x " << x;
                if (x > 1 && x < 198)
                {
                    ASSERT_TRUE (probe::pixelIs (image, x, 9, Colour (0xff2e2f37))) << name;   // the rail
                }
            }
        }

        // The thumb: two whole pixels in the text colour (the rasteriser leaves a pixel that
        // ends on the image's border a little short of opaque), nothing beside them.
        EXPECT_TRUE (probe::pixelIs (image, c.thumb, 5, text, 3)) << name;
        EXPECT_TRUE (probe::pixelIs (image, c.thumb + 1, 5, text, 3)) << name;
        // With the thumb at 0 there is no column to its left, and at 198 the one to its right
        // would be 200, so both neighbours are read only when they lie inside the image.
        if (c.thumb > 0)
        {
            EXPECT_EQ (probe::at (image, c.thumb - 1, 5).getAlpha(), 0) << name;
        }
        if (c.thumb < 198)
        {
            EXPECT_EQ (probe::at (image, c.thumb + 2, 5).getAlpha(), 0) << name;
        }
        // Rows 2 and 17 are directly above and below the thumb's rows 3 to 16.
        EXPECT_EQ (probe::at (image, c.thumb, 2).getAlpha(), 0) << name;
        EXPECT_EQ (probe::at (image, c.thumb, 17).getAlpha(), 0) << name;
    }
}

TEST_F (ControlDrawing, LinearSliderDrawsFromItsGivenOrigin)
{
    Styled<juce::Slider> slider (lnf, 240, 30);
    slider.component.setRange (-12.0, 12.0);
    slider.component.setValue (12.0, juce::dontSendNotification);

    // Track area (20, 5, 200, 20): rail along y 15, fill from the zero point at x 120.
    const auto image = probe::render (240, 30, [&] (juce::Graphics& g)
    {
        // The area is smaller than the component and offset in both directions, so a method that
        // used the component's bounds or assumed an origin of 0 would fail. The style is
        // LinearBar, which must look the same as the horizontal style.
        lnf.drawLinearSlider (g, 20, 5, 200, 20, 220.0f, 20.0f, 220.0f, juce::Slider::LinearBar, slider.component);
    });

    EXPECT_EQ (probe::at (image, 19, 14).getAlpha(), 0);
    EXPECT_TRUE (probe::pixelIs (image, 21, 14, Colour (0xff2e2f37)));
    // The range is symmetric, so the left half is unfilled: x 110 is before the zero point at 20 +
    // 100 = 120, and 130 is after it. Row 13 is the fill's top row, 8 below the area's top.
    EXPECT_EQ (probe::at (image, 110, 13).getAlpha(), 0);
    EXPECT_TRUE (probe::pixelIs (image, 130, 13, Colour (0xff161cfc)));
    // The maximum puts the position at the right edge, 220, so the thumb moves in to 218 and 219
    // and nothing is drawn at 220.
    EXPECT_TRUE (probe::pixelIs (image, 218, 10, text));
    EXPECT_EQ (probe::at (image, 220, 10).getAlpha(), 0);
}

TEST_F (ControlDrawing, SliderPaintedByTheFrameworkPutsTheThumbAtItsValue)
{
    Styled<juce::Slider> slider (lnf, 224, 24);
    slider.component.setSliderStyle (juce::Slider::LinearHorizontal);
    // Without a text box the track is not shortened to make room for one.
    slider.component.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.component.setRange (-60.0, 12.0);
    slider.component.setValue (-6.0, juce::dontSendNotification);

    const auto image = probe::renderComponent (slider.component);
    // The slider is asked for its own position, so the test holds whatever margin the framework
    // leaves at the ends; the thumb again starts one pixel before it.
    const auto thumb = juce::roundToInt (slider.component.getPositionOfValue (-6.0)) - 1;
    EXPECT_TRUE (probe::pixelIs (image, thumb, 7, text, 2));
    EXPECT_TRUE (probe::pixelIs (image, thumb - 30, 10, Colour (0xff161cfc)));
}

//==============================================================================
TEST_F (ControlDrawing, LabelTextUsesItsColourFontAndBorder)
{
    for (auto enabled : { true, false })
    {
        Styled<juce::Label> label (lnf, 240, 50, juce::String(), "HIH");
        label.component.setFont (juce::Font (40.0f, juce::Font::bold));
        // The border's order is top, left, bottom, right, so only the left side is inset, by 60.
        // The ink must therefore start at 60 or within a few pixels of it, allowing for the blank
        // space before the large "H".
        label.component.setBorderSize (juce::BorderSize<int> (0, 60, 0, 0));
        label.component.setJustificationType (juce::Justification::centredLeft);
        label.component.setEnabled (enabled);

        const auto image = probe::renderComponent (label.component);
        const auto ink = probe::inkBounds (image, image.getBounds());

        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getX(), 60);
        EXPECT_LE (ink.getX(), 66);
        // No text colour is set on the label, so the expected colour comes from the look and feel.
        // Disabled text keeps that colour at half alpha, 0x80.
        EXPECT_TRUE (probe::near (probe::strongestPixel (image, ink), enabled ? text : text.withAlpha ((juce::uint8) 0x80), 1))
            << probe::hex (probe::strongestPixel (image, ink));
    }
}

TEST_F (ControlDrawing, LabelBeingEditedPaintsOnlyItsBackground)
{
    Styled<juce::Label> label (lnf, 120, 30, juce::String(), "12.0 dB");
    label.component.setColour (juce::Label::backgroundColourId, Colours::red);

    const auto idle = probe::render (120, 30, [&] (juce::Graphics& g) { lnf.drawLabel (g, label.component); });
    // This first half proves that the text is visible against red when idle; otherwise the empty
    // result while editing would show nothing.
    EXPECT_FALSE (probe::inkBounds (idle, idle.getBounds(), Colours::red, 8).isEmpty());

    label.component.showEditor();
    // If the editor did not open, the next image would be another idle one, so the test must not
    // go on.
    ASSERT_TRUE (label.component.isBeingEdited());

    const auto editing = probe::render (120, 30, [&] (juce::Graphics& g) { lnf.drawLabel (g, label.component); });
    // With a tolerance of 0 even a faint trace of text over the red would count as ink.
    EXPECT_TRUE (probe::inkBounds (editing, editing.getBounds(), Colours::red, 0).isEmpty());

    // Passing true discards the editor's contents, and closing it here removes it before the look
    // and feel is detached.
    label.component.hideEditor (true);
}

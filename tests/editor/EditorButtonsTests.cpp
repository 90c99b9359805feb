// The window's own buttons and icons, drawn offscreen and read back.
#include "editor/EditorIcons.h"
#include "editor/VantrelEditor.h"
#include "lookandfeel/PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
    // One sub-path reduced to its corner points in drawing order, the start point first. The
    // closed flag records a closing element in the path, not a return to the start, so the tests
    // check the two separately.
    struct SubPath
    {
        std::vector<juce::Point<float>> points;
        bool closed = false;
    };

    // Keeps only start, line and close elements. A curve segment would be passed over without a
    // trace, so the points and counts describe a path fully only when it is built from straight
    // lines.
    std::vector<SubPath> subPathsOf (const juce::Path& path)
    {
        std::vector<SubPath> result;

        for (juce::Path::Iterator it (path); it.next();)
        {
            using E = juce::Path::Iterator::PathElementType;

            // The start position becomes the first entry, so no sub-path in the result is without
            // points. tipOf() and the front() and back() calls in the tests rely on that.
            if (it.elementType == E::startNewSubPath)
                result.push_back ({ { { it.x1, it.y1 } } });
            else if (it.elementType == E::lineTo)
                result.back().points.push_back ({ it.x1, it.y1 });
            else if (it.elementType == E::closePath)
                result.back().closed = true;
        }

        return result;
    }

    /** The point of a sub-path furthest from a centre. */
    juce::Point<float> tipOf (const SubPath& s, juce::Point<float> centre)
    {
        auto best = s.points.front();

        // The strict comparison keeps the earliest point when several are equally far away.
        for (auto p : s.points)
            if (p.getDistanceFrom (centre) > best.getDistanceFrom (centre))
                best = p;

        return best;
    }

    void expectNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance = 0.02f)
    {
        EXPECT_NEAR (actual.x, expected.x, tolerance);
        EXPECT_NEAR (actual.y, expected.y, tolerance);
    }

    // Calls the painting routine directly, so the hovered and pressed looks need no mouse events.
    // The concrete type is a template argument because juce::Button itself declares paintButton
    // protected. With a magnification above 1, callers multiply the coordinates they read by the
    // same factor.
    template <typename ButtonType>
    juce::Image paintButton (ButtonType& b, bool highlighted, bool down, int magnification = 1)
    {
        return probe::render (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { b.paintButton (g, highlighted, down); },
                              magnification);
    }
}

TEST (EditorIcons, CardioidsAreClosed97PointPathsWithTheirTipsWhereTheyPoint)
{
    struct Case
    {
        const char* name;
        juce::Path path;
        juce::Point<float> null, tip;
    };

    // The diagonal tips lie 15 units from the null at 45 degrees: d is about 10.607, which puts
    // the left tip near (6.393, 7.393). The upright one is 17 units long, from y = 20 to y = 3.
    const float d = 15.0f * std::sqrt (0.5f);
    const Case cases[] = {
        { "mid",   VantrelEditor::midIcon(),   { 17.0f, 20.0f }, { 17.0f, 3.0f } },
        { "left",  VantrelEditor::leftIcon(),  { 17.0f, 18.0f }, { 17.0f - d, 18.0f - d } },
        { "right", VantrelEditor::rightIcon(), { 17.0f, 18.0f }, { 17.0f + d, 18.0f - d } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto subPaths = subPathsOf (c.path);
        // A failed assertion leaves the whole test, so front() is never called on an empty list.
        ASSERT_EQ (subPaths.size(), 1u);
        const auto& s = subPaths.front();

        // The count includes the repeated start point: 96 segments run between 97 points.
        EXPECT_EQ (s.points.size(), 97u);
        EXPECT_TRUE (s.closed);
        expectNear (s.points.back(), s.points.front(), 1.0e-4f);
        expectNear (tipOf (s, c.null), c.tip);

        // The null: the point opposite the tip lies on the centre.
        const auto nearest = *std::min_element (s.points.begin(), s.points.end(), [&] (auto a, auto b)
                                                { return a.getDistanceFrom (c.null) < b.getDistanceFrom (c.null); });
        EXPECT_LT (nearest.getDistanceFrom (c.null), 1.0e-3f);
    }
}

TEST (EditorIcons, FigureOfEightHasALobeOnEachSide)
{
    const auto subPaths = subPathsOf (VantrelEditor::sideIcon());
    ASSERT_EQ (subPaths.size(), 2u);
    const juce::Point<float> centre (17.0f, 12.0f);

    for (size_t lobe = 0; lobe < 2; ++lobe)
    {
        SCOPED_TRACE (lobe == 0 ? "first lobe" : "second lobe");
        const auto& s = subPaths[lobe];
        EXPECT_EQ (s.points.size(), 97u);
        EXPECT_TRUE (s.closed);
        expectNear (s.points.front(), centre, 1.0e-4f);
        expectNear (s.points.back(), centre, 1.0e-4f);

        // Both lobes touch the centre line at x = 17, so each comparison includes it and allows
        // 0.0001 for rounding. The order matters too: the first lobe must be the left one.
        for (auto p : s.points)
            EXPECT_TRUE (lobe == 0 ? p.x <= 17.0f + 1.0e-4f : p.x >= 17.0f - 1.0e-4f) << p.x;

        // Each lobe reaches 16 units from the centre: 17 - 16 = 1 and 17 + 16 = 33.
        expectNear (tipOf (s, centre), { lobe == 0 ? 1.0f : 33.0f, 12.0f });
    }
}

TEST (EditorIcons, ModeIconsAreTwoCircles)
{
    EXPECT_EQ (VantrelEditor::stereoTabIcon().getBounds(), juce::Rectangle<float> (4.5f, 4.0f, 25.0f, 16.0f));
    EXPECT_EQ (VantrelEditor::dualMonoTabIcon().getBounds(), juce::Rectangle<float> (1.5f, 5.0f, 31.0f, 14.0f));
    // These arguments span the same width as the dual mono bounds above: 8.5 - 7 = 1.5 on the left
    // and 25.5 + 7 = 32.5 on the right, 31 wide.
    EXPECT_EQ (subPathsOf (makeModeIcon (8.5f, 25.5f, 7.0f)).size(), 2u);
}

TEST (EditorButtons, DotsButtonShowsItsThreeStates)
{
    DotsButton dots ("settings");
    dots.setSize (28, 28);

    struct Case
    {
        const char* name;
        bool highlighted, down;
        juce::uint8 alpha;
    };

    // Pressed wins over hovered: the last row expects the dimmed normal alpha, whereas dimming the
    // hovered one would give 0x1a x 0.7 = 18.2, or 0x12.
    const Case cases[] = {
        { "normal", false, false, 0x0f },
        { "hovered", true, false, 0x1a },
        { "pressed", false, true, 0x0a },   // 0x0f x 0.7 = 10.5 rounds to even
        { "pressed while hovered", true, true, 0x0a },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paintButton (dots, c.highlighted, c.down);
        EXPECT_TRUE (probe::pixelIs (image, 2, 14, juce::Colours::white.withAlpha (c.alpha)));

        // Dots of radius 2.21 spaced 7.514 apart, centred on the pill.
        for (float x : { 14.0f - 7.514f, 14.0f, 14.0f + 7.514f })
            EXPECT_TRUE (probe::pixelIs (image, (int) x, 14, juce::Colour (0xffeeeff4), 2)) << x;

        // The left dot ends at 6.486 + 2.21 = 8.70 and the middle one starts at 14 - 2.21 = 11.79,
        // so column 10 shows the bare pill.
        EXPECT_TRUE (probe::pixelIs (image, 10, 14, juce::Colours::white.withAlpha (c.alpha))) << "between dots";
    }
}

TEST (EditorButtons, HeadphonesLitFillTheirDiscAndDrawTheGlyphWhite)
{
    VantrelEditor::Headphones listen;
    listen.setSize (22, 22);
    listen.onColour = midColour;
    // Four pixels per unit let the half-unit positions below fall on whole pixels, for example 6.5
    // x 4 = 26.
    constexpr int m = 4;

    listen.setToggleState (true, juce::dontSendNotification);
    const auto lit = paintButton (listen, false, false, m);
    EXPECT_TRUE (probe::pixelIs (lit, 11 * m, 19 * m, midColour)) << "inside the disc, below the glyph";
    EXPECT_TRUE (probe::pixelIs (lit, 0, 0, juce::Colours::transparentBlack)) << "outside the disc";
    EXPECT_TRUE (probe::pixelIs (lit, (int) (6.5f * m), (int) (13.5f * m), juce::Colours::white)) << "left cup";
    EXPECT_TRUE (probe::pixelIs (lit, (int) (15.5f * m), (int) (13.5f * m), juce::Colours::white)) << "right cup";
    EXPECT_TRUE (probe::pixelIs (lit, 11 * m, (int) (6.9f * m), juce::Colours::white)) << "top of the band";

    listen.setToggleState (false, juce::dontSendNotification);
    // Painted with the pressed flag set, yet expected to show the plain unlit fill.
    const auto unlit = paintButton (listen, false, true, m);
    EXPECT_TRUE (probe::pixelIs (unlit, 11 * m, 19 * m, juce::Colours::white.withAlpha (0.065f), 1)) << "pressed is not a look of its own";
    EXPECT_TRUE (probe::pixelIs (unlit, (int) (6.5f * m), (int) (13.5f * m), juce::Colour (0xffeeeff4)));
}

TEST (EditorButtons, IconTabDrawsItsIconAndDotScaledToItsHeight)
{
    VantrelEditor::IconTab tab;
    tab.setSize (58, 26);
    tab.onColour = juce::Colour (0xff2586b3);
    tab.makeIcon = VantrelEditor::midIcon;
    tab.dot = { 17.0f, 20.0f };
    tab.setToggleState (true, juce::dontSendNotification);
    constexpr int m = 4;

    const auto image = paintButton (tab, false, false, m);

    // s = 0.91: the icon point (17, 20) lands at (29, 13 + 8 x 0.91), the dot's radius is 2.093.
    const juce::Point<float> dotCentre (29.0f, 13.0f + 8.0f * 0.91f);
    EXPECT_TRUE (probe::pixelIs (image, (int) (dotCentre.x * m), (int) (dotCentre.y * m), juce::Colour (0xffeeeff4)));
    // The two samples bracket the dot's edge at 2.093: 1.7 units out is still dot, 2.6 units out
    // is already the tab's fill.
    EXPECT_TRUE (probe::pixelIs (image, (int) ((dotCentre.x + 1.7f) * m), (int) (dotCentre.y * m), juce::Colour (0xffeeeff4), 8));
    EXPECT_TRUE (probe::pixelIs (image, (int) ((dotCentre.x + 2.6f) * m), (int) (dotCentre.y * m), tab.onColour, 8)) << "outside the dot";

    // The cardioid's tip (17, 3) at (29, 13 - 9 x 0.91), stroked 1.5 wide.
    EXPECT_TRUE (probe::pixelIs (image, 29 * m, (int) ((13.0f - 9.0f * 0.91f) * m), juce::Colour (0xffeeeff4), 8));
    EXPECT_TRUE (probe::pixelIs (image, 2 * m, 13 * m, tab.onColour, 8)) << "the tab's fill";

    // The dot position stays set here, so the last check shows that the dot is drawn only along
    // with an icon.
    tab.makeIcon = nullptr;
    const auto plain = paintButton (tab, false, false, m);
    EXPECT_TRUE (probe::pixelIs (plain, (int) (dotCentre.x * m), (int) (dotCentre.y * m), tab.onColour)) << "no icon, no dot";
}

TEST (EditorButtons, GlassFieldKeepsItsChevronWhenTooNarrowForText)
{
    GlassField field ("field");
    field.setButtonText ("A plugin name");
    field.setSize (43, 26);
    constexpr int m = 4;

    const auto image = paintButton (field, false, false, m);
    // The searched area covers x from 4 to 20 and y from 8 to 18 in button units. It stops short
    // of the chevron, whose apex is at 43 - 15.5 = 27.5.
    EXPECT_TRUE (probe::inkBounds (image, { 4 * m, 8 * m, 16 * m, 10 * m }, juce::Colours::white.withAlpha (0.065f), 24).isEmpty())
        << "no text";
    // The chevron's apex (w - 15.5, cy + 1.75), with cy = 13.
    EXPECT_TRUE (probe::pixelIs (image, (int) (27.5f * m), (int) (14.5f * m), juce::Colour (0xff888b99), 40));
}

#include "lookandfeel/GlassMenuLnf.h"

#include "PixelProbe.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using juce::Colour;
namespace Colours = juce::Colours;

namespace
{
    const Colour text (0xffeeeff4);
    const Colour textDim (0xff888b99);
    const Colour highlight (0xff0a64d8);

    struct Item
    {
        Item (bool isSeparator, bool isActive = true, bool isHighlighted = false, bool isTicked = false,
              bool hasSubMenu = false, juce::String itemText = {})
            : separator (isSeparator), active (isActive), highlighted (isHighlighted), ticked (isTicked),
              subMenu (hasSubMenu), text (std::move (itemText))
        {
        }

        bool separator, active, highlighted, ticked, subMenu;
        juce::String text;
    };

    juce::Image drawItem (orvane::LookAndFeel& lnf, juce::Rectangle<int> area, const Item& item, int magnification = 1)
    {
        return probe::render (area.getRight(), area.getBottom(), [&] (juce::Graphics& g)
        {
            lnf.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked, item.subMenu,
                                   item.text, "Ctrl+K", nullptr, &Colours::red);
        }, magnification);
    }

    /** A component painted in two colours, left and right of a vertical line. */
    struct TwoColourHost : juce::Component
    {
        TwoColourHost (Colour l, Colour r) : left (l), right (r) {}

        void paint (juce::Graphics& g) override
        {
            g.fillAll (right);
            g.setColour (left);
            g.fillRect (getLocalBounds().withWidth (getWidth() / 2));
        }

        Colour left, right;
    };
}

//==============================================================================
TEST (MenuSizes, ItemSizesCarryTheScaleTwice)
{
    GlassMenuLnf lnf;
    ASSERT_FLOAT_EQ (lnf.menuScale, 1.2f);

    struct Case { bool separator; int standardHeight; int width, height; };

    // Empty text measures 0 wide in any font, so these sizes hold without the real typeface.
    for (auto c : { Case { false,  0, 48, 24 },    // round (round (15.6 * 1.3) * 1.2); width (0 + 2 * 20) * 1.2
                    Case { false, -1, 48, 24 },
                    Case { false, 30, 72, 36 },    // the standard height wins; the font fits under it
                    Case { false, 15, 36, 18 },
                    Case { true,   0, 60, 12 },    // separators: 50 x 10, scaled
                    Case { true,  30, 60,  4 },    // 30 / 10 = 3, scaled and rounded
                    Case { true,  -5, 60, 12 } })
    {
        int w = -1, h = -1;
        lnf.getIdealPopupMenuItemSize ({}, c.separator, c.standardHeight, w, h);
        EXPECT_EQ (w, c.width) << "separator " << c.separator << " standard height " << c.standardHeight;
        EXPECT_EQ (h, c.height) << "separator " << c.separator << " standard height " << c.standardHeight;
    }

    // With text, the width is the text in the scaled font plus twice the unscaled height, all scaled.
    int w = 0, h = 0;
    lnf.getIdealPopupMenuItemSize ("Dynamics", false, 0, w, h);
    EXPECT_EQ (w, juce::roundToInt ((float) (mulishFont (15.6f).getStringWidth ("Dynamics") + 40) * 1.2f));

    // A short standard height also shrinks the font that the text is measured in.
    lnf.getIdealPopupMenuItemSize ("Dynamics", false, 13, w, h);
    EXPECT_EQ (h, 16);
    EXPECT_EQ (w, juce::roundToInt ((float) (mulishFont (13.0f / 1.3f).getStringWidth ("Dynamics") + 26) * 1.2f));

    // The menu's fonts follow the scale.
    lnf.menuScale = 2.0f;
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 26.0f);
    lnf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 100);
    EXPECT_EQ (h, 20);
}

TEST (MenuSizes, ItemWidthsWithTheRealTypeface)
{
    if (! probe::hasTypeface ("Mulish"))
        GTEST_SKIP() << "the Mulish typeface is not installed (see README)";

    GlassMenuLnf lnf;

    // From Mulish Regular's advance widths (the font height spans its 1255 units of ascent and
    // descent): "Dynamics" is 4571 units, 56.8 at 15.6, so (57 + 40) * 1.2 = 116.
    struct Case { const char* text; int width; };
    for (auto c : { Case { "Dynamics", 116 }, Case { "Take the plugin out", 181 }, Case { "Noise Reduction", 161 } })
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize (c.text, false, 0, w, h);
        EXPECT_EQ (w, c.width) << c.text;
        EXPECT_EQ (h, 24) << c.text;
    }
}

TEST (MenuSizes, FontsOfBothClasses)
{
    orvane::LookAndFeel plain;
    GlassMenuLnf glass;

    EXPECT_EQ (plain.getPopupMenuFont().getTypefaceName(), "Mulish");
    EXPECT_FLOAT_EQ (plain.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_EQ (glass.getPopupMenuFont().getTypefaceName(), "Mulish");
    EXPECT_FLOAT_EQ (glass.getPopupMenuFont().getHeight(), 15.6f);
    EXPECT_FALSE (glass.getPopupMenuFont().isBold());
}

//==============================================================================
TEST (MenuItems, FillsShowHighlightAndTickOnlyWhereTheyApply)
{
    // A 200 x 24 item at menuScale 1.2: the box is (6, 0.5, 188, 23), corner 6.
    GlassMenuLnf lnf;

    struct Case { const char* name; Item item; Colour fill; };
    const Case cases[] = {
        { "plain",                 { false, true,  false, false }, Colours::transparentBlack },
        { "highlighted",           { false, true,  true,  false }, highlight },
        { "ticked",                { false, true,  false, true },  Colours::white.withAlpha ((juce::uint8) 0x17) },
        { "highlighted and ticked",{ false, true,  true,  true },  highlight },
        { "highlighted, inactive", { false, false, true,  false }, Colours::transparentBlack },
        { "ticked, inactive",      { false, false, false, true },  Colours::white.withAlpha ((juce::uint8) 0x17) },
    };

    for (const auto& c : cases)
    {
        const auto image = drawItem (lnf, { 0, 0, 200, 24 }, c.item);

        // The box runs from 6 to 194, one flat fill with no tick mark in it.
        for (int x = 6; x < 194; ++x)
        {
            ASSERT_TRUE (probe::pixelIs (image, x, 12, c.fill, 1)) << c.name;
        }

        EXPECT_EQ (probe::at (image, 5, 12).getAlpha(), 0) << c.name;
        EXPECT_EQ (probe::at (image, 194, 12).getAlpha(), 0) << c.name;
        EXPECT_EQ (probe::at (image, 7, 1).getAlpha(), 0) << c.name;   // rounded corner of 6

        if (c.fill.isTransparent())
        {
            EXPECT_TRUE (probe::inkBounds (image, image.getBounds(), Colours::transparentBlack, 0).isEmpty()) << c.name;
        }
    }
}

TEST (MenuItems, TextColourFollowsHighlightAndActivity)
{
    constexpr int m = 8;
    GlassMenuLnf lnf;

    struct Case { const char* name; Item item; Colour ink; };
    const Case cases[] = {
        { "plain",                 { false, true,  false, false, false, "HIH" }, text },
        { "ticked",                { false, true,  false, true,  false, "HIH" }, text },
        { "highlighted",           { false, true,  true,  false, false, "HIH" }, Colours::white },
        { "inactive",              { false, false, false, false, false, "HIH" }, textDim.withAlpha ((juce::uint8) 0x99) },
        { "highlighted, inactive", { false, false, true,  false, false, "HIH" }, textDim.withAlpha ((juce::uint8) 0x99) },
    };

    for (const auto& c : cases)
    {
        const auto image = drawItem (lnf, { 0, 0, 200, 24 }, c.item, m);

        // The solid parts of the text's stems show its colour over the item's fill: the most
        // opaque pixel over a clear fill, the brightest over the opaque highlight.
        const auto region = juce::Rectangle<int> (16 * m, 0, 80 * m, 24 * m);
        auto ink = probe::strongestPixel (image, region);

        if (c.item.highlighted && c.item.active)
            for (int y = region.getY(); y < region.getBottom(); ++y)
                for (int x = region.getX(); x < region.getRight(); ++x)
                    if (probe::at (image, x, y).getRed() > ink.getRed())
                        ink = probe::at (image, x, y);

        EXPECT_TRUE (probe::near (ink, c.ink, 2)) << c.name << ": " << probe::hex (ink);

        // The text starts 16 units in.
        const auto bounds = probe::inkBounds (image, { 12 * m, 4 * m, 188 * m, 16 * m }, probe::at (image, 100 * m, 2 * m), 40);
        EXPECT_GE (bounds.getX(), 16 * m) << c.name;
        EXPECT_LE (bounds.getX(), 19 * m) << c.name;
    }
}

TEST (MenuItems, LongTextEndsBeforeTheInsetAndTheArrowRoom)
{
    // Text that is too long is cut and ends in an ellipsis inside its area, how far inside
    // depending on where the cut falls. Over items of many widths the farthest ink, measured
    // from the area's expected end, comes to lie just inside it.
    auto closestApproach = [] (orvane::LookAndFeel& lnf, bool subMenu, int endInset, bool drawsArrow)
    {
        int closest = std::numeric_limits<int>::min();

        for (int width = 200; width < 232; ++width)
        {
            const auto image = drawItem (lnf, { 0, 0, width, 24 },
                                         { false, true, false, false, subMenu, "Dynamics Modulation Harmonic Reverb Delay" });
            const auto searchWidth = drawsArrow ? width - 20 : width;   // the arrow lies right of w - 20
            closest = juce::jmax (closest, probe::inkBounds (image, { 0, 0, searchWidth, 24 }).getRight() - (width - endInset));
        }

        return closest;
    };

    // 16 in from both sides; with a submenu 17 more are kept for the arrow.
    GlassMenuLnf glass;
    for (auto approach : { closestApproach (glass, false, 16, false), closestApproach (glass, true, 16 + 17, true) })
    {
        EXPECT_LE (approach, 1);
        EXPECT_GE (approach, -3);
    }

    // The plain look and feel keeps 13 on both sides and no room for an arrow.
    orvane::LookAndFeel plain;
    const auto approach = closestApproach (plain, true, 13, false);
    EXPECT_LE (approach, 1);
    EXPECT_GE (approach, -3);
}

TEST (MenuItems, SubmenuArrowIsStrokedInTheTextColourAtFourFifths)
{
    constexpr int m = 8;
    GlassMenuLnf lnf;

    // Item (0, 0, 200, 24): K = 183.2, N = 12; the arrow's upper arm runs from
    // (181.1, 7.8) to (185.3, 12), its lower arm back to (181.1, 16.2).
    struct Case { const char* name; Item item; Colour expected; };
    const Case cases[] = {
        { "active",      { false, true,  false, false, true }, text.withAlpha ((juce::uint8) 0xcc) },
        { "inactive",    { false, false, false, false, true }, textDim.withAlpha ((juce::uint8) 0x7a) },
        { "highlighted", { false, true,  true,  false, true }, highlight.overlaidWith (Colours::white.withAlpha ((juce::uint8) 0xcc)) },
    };

    for (const auto& c : cases)
    {
        const auto image = drawItem (lnf, { 0, 0, 200, 24 }, c.item, m);
        auto at = [&] (float x, float y) { return probe::atPoint (image, { x, y }, m); };

        EXPECT_TRUE (probe::near (at (183.2f, 9.9f), c.expected, 2)) << c.name << " " << probe::hex (at (183.2f, 9.9f));
        EXPECT_TRUE (probe::near (at (183.2f, 14.1f), c.expected, 2)) << c.name << " " << probe::hex (at (183.2f, 14.1f));

        // Inside the open side of the arrow, and beyond its point, is the plain fill.
        const auto background = c.item.highlighted ? highlight : Colours::transparentBlack;
        EXPECT_TRUE (probe::near (at (181.5f, 12.0f), background, 1)) << c.name;
        EXPECT_TRUE (probe::near (at (187.0f, 12.0f), background, 1)) << c.name;
    }

    // The plain look and feel draws no arrow.
    orvane::LookAndFeel plain;
    const auto image = drawItem (plain, { 0, 0, 200, 24 }, { false, true, false, false, true }, m);
    EXPECT_TRUE (probe::inkBounds (image, image.getBounds()).isEmpty());
}

TEST (MenuItems, SeparatorIsAFaintLineInsetByTheScale)
{
    GlassMenuLnf lnf;

    // Area (0, 10, 200, 12): the line is (9.6, 16, 180.8, 1).
    const auto image = drawItem (lnf, { 0, 10, 200, 12 }, { true });
    const auto line = Colours::white.withAlpha ((juce::uint8) 0x1a);

    EXPECT_TRUE (probe::pixelIs (image, 100, 16, line, 1));
    EXPECT_TRUE (probe::pixelIs (image, 10, 16, line, 1));
    EXPECT_TRUE (probe::pixelIs (image, 189, 16, line, 1));
    EXPECT_EQ (probe::at (image, 8, 16).getAlpha(), 0);
    EXPECT_EQ (probe::at (image, 191, 16).getAlpha(), 0);
    EXPECT_EQ (probe::at (image, 100, 15).getAlpha(), 0);
    EXPECT_EQ (probe::at (image, 100, 17).getAlpha(), 0);

    // 19 wide, the two insets meet and nothing is drawn.
    const auto narrow = drawItem (lnf, { 0, 0, 19, 12 }, { true });
    EXPECT_TRUE (probe::inkBounds (narrow, narrow.getBounds(), Colours::transparentBlack, 0).isEmpty());
}

TEST (MenuItems, SectionHeaderIsDimmedTextAtTheScaledInset)
{
    constexpr int m = 8;
    GlassMenuLnf glass;
    orvane::LookAndFeel plain;

    struct Case { orvane::LookAndFeel* lnf; int inset; };
    for (auto c : { Case { &glass, 14 }, Case { &plain, 12 } })
    {
        const auto image = probe::render (200, 30, [&] (juce::Graphics& g)
        {
            c.lnf->drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, "HIH");
        }, m);

        EXPECT_TRUE (probe::near (probe::strongestPixel (image, image.getBounds()), textDim, 1));
        const auto ink = probe::inkBounds (image, image.getBounds());
        EXPECT_GE (ink.getX(), c.inset * m);
        EXPECT_LE (ink.getX(), (c.inset + 3) * m);
        EXPECT_NEAR (ink.getCentreY() / (float) m, 15.0f, 3.5f);   // where capitals sit depends on the font
    }
}

//==============================================================================
TEST (MenuBackground, PlainGlassPanelWithoutBackdrop)
{
    orvane::LookAndFeel lnf;
    const auto image = probe::render (160, 100, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 160, 100); });

    EXPECT_TRUE (probe::pixelIs (image, 80, 50, Colour (0xe628282c), 1));
    EXPECT_EQ (probe::at (image, 0, 0).getAlpha(), 0);       // outside the rounded corner
    EXPECT_EQ (probe::at (image, 159, 99).getAlpha(), 0);
    EXPECT_GT (probe::at (image, 80, 0).getAlpha(), 0);      // the box reaches the half-unit edge
}

TEST (MenuBackground, FallsBackToThePlainPanelUnlessEverythingForTheBackdropIsThere)
{
    TwoColourHost host (Colours::red, Colours::green);
    host.setSize (800, 200);
    juce::Component window;
    host.addChildComponent (window);
    window.setBounds (600, 50, 120, 80);

    orvane::LookAndFeel plain;
    const auto plainPanel = probe::render (120, 80, [&] (juce::Graphics& g) { plain.drawPopupMenuBackground (g, 120, 80); });

    auto drawnBy = [] (GlassMenuLnf& lnf, const juce::PopupMenu::Options& options)
    {
        return probe::render (120, 80, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackgroundWithOptions (g, 120, 80, options); });
    };

    auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (probe::storedAt (a, x, y).getNativeARGB() != probe::storedAt (b, x, y).getNativeARGB())
                    return false;
        return true;
    };

    GlassMenuLnf lnf;
    lnf.hostComponent = &host;
    const auto withBackdrop = lnf.makeMenuOptions (nullptr, true);
    lnf.preparePopupMenuWindow (window);
    ASSERT_FALSE (lnf.backdrop.isNull());

    // Everything present: the backdrop shows.
    EXPECT_FALSE (samePixels (drawnBy (lnf, withBackdrop), plainPanel));

    // Options without a parent (a menu opened later without asking for the backdrop).
    EXPECT_TRUE (samePixels (drawnBy (lnf, lnf.makeMenuOptions (nullptr, false)), plainPanel));
    EXPECT_FALSE (lnf.backdrop.isNull());

    // No host.
    lnf.hostComponent = nullptr;
    EXPECT_TRUE (samePixels (drawnBy (lnf, withBackdrop), plainPanel));
    lnf.hostComponent = &host;

    // No backdrop.
    {
        GlassMenuLnf fresh;
        fresh.hostComponent = &host;
        fresh.preparePopupMenuWindow (window);
        EXPECT_TRUE (samePixels (drawnBy (fresh, withBackdrop), plainPanel));
    }

    // The prepared window has gone.
    {
        auto transient = std::make_unique<juce::Component>();
        host.addChildComponent (*transient);
        lnf.preparePopupMenuWindow (*transient);
        EXPECT_FALSE (samePixels (drawnBy (lnf, withBackdrop), plainPanel));
        transient.reset();
        EXPECT_EQ (lnf.menuWindow.getComponent(), nullptr);
        EXPECT_TRUE (samePixels (drawnBy (lnf, withBackdrop), plainPanel));
    }
}

TEST (MenuBackground, BackdropShowsThePartOfTheHostBehindTheWindowUnderTheGlass)
{
    // Red left half and green right half, 800 wide: the blur spreads about 27 quarter-size
    // pixels (108 full ones), so windows 200 away from the boundary see one colour only.
    TwoColourHost host (Colours::red, Colours::green);
    host.setSize (800, 200);

    GlassMenuLnf lnf;
    lnf.hostComponent = &host;
    const auto options = lnf.makeMenuOptions (nullptr, true);
    ASSERT_EQ (options.getParentComponent(), &host);
    ASSERT_EQ (lnf.backdrop.getBounds(), juce::Rectangle<int> (200, 50));

    struct Case { int x; Colour behind; };
    for (auto c : { Case { 600, Colours::green }, Case { 60, Colours::red } })
    {
        juce::Component window;
        host.addChildComponent (window);
        window.setBounds (c.x, 50, 120, 80);
        lnf.preparePopupMenuWindow (window);

        const auto image = probe::render (120, 80, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackgroundWithOptions (g, 120, 80, options); });

        // The glass (0xff1f1f22 at 0.72) over the host's colour, then the rim and the dark outline.
        const auto expected = c.behind.overlaidWith (glassMenuColour.withAlpha (0.72f));
        EXPECT_TRUE (probe::pixelIs (image, 60, 40, expected, 2)) << "window at " << c.x;
        EXPECT_TRUE (probe::pixelIs (image, 5, 75, expected, 2)) << "window at " << c.x;

        // Clipped to the rounded box of corner 9: the corner pixel stays empty.
        EXPECT_EQ (probe::at (image, 0, 0).getAlpha(), 0);
        EXPECT_EQ (probe::at (image, 119, 79).getAlpha(), 0);
    }
}

TEST (MenuBackground, GlassEdgeIsADarkHairlineOverTheRim)
{
    constexpr int m = 8;
    juce::Component host;
    host.setSize (300, 200);
    juce::Component window;
    host.addChildComponent (window);
    window.setBounds (50, 50, 120, 80);

    GlassMenuLnf lnf;
    lnf.hostComponent = &host;
    const auto options = lnf.makeMenuOptions (nullptr, true);   // a transparent host: a transparent backdrop
    lnf.preparePopupMenuWindow (window);

    const auto image = probe::render (120, 80, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackgroundWithOptions (g, 120, 80, options); }, m);

    // On the box's left edge (x 0.5) the black stroke at 0.6 lies over the glass; inside it
    // only the glass.
    const auto inside = probe::at (image, 60 * m, 40 * m);
    EXPECT_TRUE (probe::near (inside, glassMenuColour.withAlpha (0.72f), 1)) << probe::hex (inside);

    const auto edge = probe::at (image, juce::roundToInt (0.5f * m), 40 * m);
    EXPECT_GT (edge.getAlpha(), inside.getAlpha());
    EXPECT_LT (edge.getRed(), inside.getRed());
}

//==============================================================================
TEST (MenuOptions, TargetParentAndBackdropFollowTheRequest)
{
    TwoColourHost host (Colours::red, Colours::green);
    host.setSize (400, 120);
    juce::Component button;
    host.addAndMakeVisible (button);
    button.setBounds (10, 10, 40, 20);

    GlassMenuLnf lnf;

    auto plainOptions = lnf.makeMenuOptions (nullptr, false);
    EXPECT_EQ (plainOptions.getTargetComponent(), nullptr);
    EXPECT_EQ (plainOptions.getParentComponent(), nullptr);

    // Without a host, a backdrop request changes nothing.
    auto noHost = lnf.makeMenuOptions (&button, true);
    EXPECT_EQ (noHost.getTargetComponent(), &button);
    EXPECT_EQ (noHost.getParentComponent(), nullptr);
    EXPECT_TRUE (lnf.backdrop.isNull());

    lnf.hostComponent = &host;
    auto withBackdrop = lnf.makeMenuOptions (&button, true);
    EXPECT_EQ (withBackdrop.getTargetComponent(), &button);
    EXPECT_EQ (withBackdrop.getParentComponent(), &host);
    ASSERT_EQ (lnf.backdrop.getBounds(), juce::Rectangle<int> (100, 30));
    EXPECT_TRUE (probe::pixelIs (lnf.backdrop, 2, 15, Colours::red, 1));
    const auto first = lnf.backdrop;

    // A request without a backdrop leaves the last capture in place.
    auto later = lnf.makeMenuOptions (&button, false);
    EXPECT_EQ (later.getParentComponent(), nullptr);
    EXPECT_TRUE (lnf.backdrop == first);

    // Each backdrop request takes a new capture.
    host.left = Colours::blue;
    lnf.makeMenuOptions (nullptr, true);
    EXPECT_FALSE (lnf.backdrop == first);
    EXPECT_TRUE (probe::pixelIs (lnf.backdrop, 2, 15, Colours::blue, 1));

    // A host with nothing to capture leaves no backdrop.
    host.setSize (0, 0);
    lnf.makeMenuOptions (nullptr, true);
    EXPECT_TRUE (lnf.backdrop.isNull());
}

TEST (MenuOptions, FrameworkMenuWindowUsesTheScaledSizes)
{
    // The framework lays a menu out against the display's geometry, so this needs one.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";

    TwoColourHost host (Colours::red, Colours::green);
    host.setSize (800, 400);

    GlassMenuLnf lnf;
    lnf.hostComponent = &host;

    juce::PopupMenu menu, sub;
    sub.addItem (10, "Inside");
    menu.setLookAndFeel (&lnf);
    menu.addSectionHeader ("EQ");
    menu.addItem (1, "One");
    menu.addItem (2, "Two", true, true);
    menu.addSubMenu ("More", sub);
    menu.addSeparator();
    menu.addItem (3, "Three", false);

    menu.showMenuAsync (lnf.makeMenuOptions (nullptr, true).withTargetScreenArea ({ 100, 100, 1, 1 }), [] (int) {});

    ASSERT_EQ (host.getNumChildComponents(), 1);
    auto* window = host.getChildComponent (0);
    EXPECT_EQ (lnf.menuWindow.getComponent(), window);

    // Header 24 * 1.5, four items of 24, a separator of 12, inside a border of 2.
    EXPECT_EQ (window->getHeight(), 2 + 36 + 4 * 24 + 12 + 2);

    std::vector<int> heights;
    for (auto* item : window->getChildren())
        heights.push_back (item->getHeight());
    EXPECT_EQ (heights, (std::vector<int> { 36, 24, 24, 24, 12, 24 }));

    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::pumpMessagesFor (20);
    EXPECT_EQ (host.getNumChildComponents(), 0);
    EXPECT_EQ (lnf.menuWindow.getComponent(), nullptr);
}

TEST (MenuOptions, TopLevelMenusAreNotScaledAgainWithTheirTarget)
{
    GlassMenuLnf glass;
    orvane::LookAndFeel plain;
    juce::Component scaledTarget;
    scaledTarget.setTransform (juce::AffineTransform::scale (1.2f));

    const auto options = juce::PopupMenu::Options().withTargetComponent (&scaledTarget);
    EXPECT_FALSE (glass.shouldPopupMenuScaleWithTargetComponent (options));
    EXPECT_TRUE (plain.shouldPopupMenuScaleWithTargetComponent (options));
}

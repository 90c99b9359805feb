#include "editor/ShortcutsPanel.h"

#include "lookandfeel/GlassBlur.h"
#include "lookandfeel/PixelProbe.h"
#include "lookandfeel/Theme.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

using juce::Colour;
namespace Colours = juce::Colours;

namespace
{
    // The window without a hosted editor, in design units.
    constexpr int designWidth = 740, designHeight = 298;

    // With eight rows the box is 440 x 268, centred: its top left corner lies here.
    constexpr float boxX = 150.0f, boxY = 15.0f;

    juce::MouseEvent mouseDownAt (juce::Component& c, juce::Point<float> position,
                                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 1, false };
    }

    /** A panel of the real rows that counts the requests to close it. */
    struct CountingPanel
    {
        explicit CountingPanel (int width = designWidth, int height = designHeight)
        {
            panel.setSize (width, height);
            panel.onClose = [this] { ++closes; };
        }

        ShortcutsPanel panel { shortcutRows() };
        int closes = 0;
    };

    /** Premultiplied average of two pixels: the background a one-unit line lies on. */
    Colour between (const juce::Image& image, int x, int yAbove, int yBelow)
    {
        const auto a = probe::storedAt (image, x, yAbove), b = probe::storedAt (image, x, yBelow);
        juce::PixelARGB mean ((juce::uint8) ((a.getAlpha() + b.getAlpha()) / 2), (juce::uint8) ((a.getRed() + b.getRed()) / 2),
                              (juce::uint8) ((a.getGreen() + b.getGreen()) / 2), (juce::uint8) ((a.getBlue() + b.getBlue()) / 2));
        mean.unpremultiply();
        return Colour (mean);
    }

    /** Where the glass box lies along a line through the panel: its lit pixels stand out from
        the dimmed, shadowed surroundings, which hold no colour of their own. */
    juce::Range<int> litSpan (const juce::Image& image, bool horizontal, int across)
    {
        const int length = horizontal ? image.getWidth() : image.getHeight();
        int first = -1, last = -1;

        for (int i = 0; i < length; ++i)
        {
            const auto red = horizontal ? probe::storedAt (image, i, across).getRed() : probe::storedAt (image, across, i).getRed();

            if (red > 8)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        }

        return { first, last + 1 };
    }
}

//==============================================================================
TEST (ShortcutRows, TextsInDisplayOrder)
{
    const auto optionSign = juce::String::charToString ((juce::juce_wchar) 0x2325);

    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "Double click a value", "type it" },
        { "Double click a fader", "back to 0 dB" },
        { optionSign + " Option + click a fader", "back to 0 dB" },
        { "Click one headphone", "listen to Mid (or Side) alone" },
        { "Click the other one", "both on: listen to everything" },
        { "Hosted as", "one stereo instance, or two mono" },
        { "Interface shown", "Mid or Side instance (Dual mono)" },
        { "M/S off", "the plugin gets left and right" },
    };

    const auto rows = shortcutRows();
    ASSERT_EQ (rows.size(), expected.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].gesture, expected[i].first) << "row " << i + 1;
        EXPECT_EQ (rows[i].description, expected[i].second) << "row " << i + 1;
    }

    // The option sign is one character, held as its three UTF-8 bytes.
    EXPECT_EQ (rows[2].gesture.length(), 24);
    EXPECT_EQ (rows[2].gesture[0], (juce::juce_wchar) 0x2325);
    EXPECT_EQ (std::string (rows[2].gesture.toRawUTF8()).substr (0, 3), "\xe2\x8c\xa5");
}

TEST (SettingsMenu, OneItemThatOpensTheShortcuts)
{
    const auto menu = buildSettingsMenu (nullptr);

    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        ++count;
        EXPECT_EQ (item.itemID, shortcutsMenuItemId);
        EXPECT_EQ (item.itemID, 1);
        EXPECT_EQ (item.text, juce::String ("Shortcuts") + juce::String::charToString ((juce::juce_wchar) 0x2026));
        EXPECT_EQ (item.text.length(), 10);   // the ellipsis is one character
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        EXPECT_EQ (item.subMenu, nullptr);
    }

    EXPECT_EQ (count, 1);
}

//==============================================================================
TEST (ShortcutsPanelSetUp, KeepsItsRowsAndWantsTheKeyboard)
{
    ShortcutsPanel panel (shortcutRows());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
    EXPECT_EQ (panel.entries.size(), 8u);
    EXPECT_EQ (panel.entries[7].gesture, "M/S off");
    EXPECT_FALSE (panel.onClose);
    EXPECT_TRUE (panel.backdrop.isNull());
}

//==============================================================================
TEST (ShortcutsPanelPaint, BoxIsCentredInTheWindow)
{
    struct Case { int width, height; juce::Range<int> across, down; };

    for (auto c : { Case { designWidth, designHeight, { 150, 590 }, { 15, 283 } },
                    Case { 888, 500, { 224, 664 }, { 116, 384 } } })
    {
        CountingPanel p (c.width, c.height);
        const auto image = probe::renderComponent (p.panel);

        // Lines through the blank part of the fourth row, away from the text.
        const auto middleX = c.across.getStart() + 220, blankY = c.down.getStart() + 46 + 26 * 3 + 23;
        EXPECT_EQ (litSpan (image, true, blankY), c.across) << c.width << " x " << c.height;
        EXPECT_EQ (litSpan (image, false, middleX), c.down) << c.width << " x " << c.height;
    }
}

TEST (ShortcutsPanelPaint, DimmedWindowAndShadowedGlass)
{
    CountingPanel p;
    const auto image = probe::renderComponent (p.panel);

    // Far from the box only the dimming shows.
    for (auto point : { juce::Point<int> (10, 10), juce::Point<int> (735, 290), juce::Point<int> (60, 150) })
        EXPECT_TRUE (probe::pixelIs (image, point.x, point.y, Colour (0x33000000), 0)) << point.toString();

    // Below the box lies its deep shadow, darker than the dimming alone.
    EXPECT_GT (probe::at (image, 370, 295).getAlpha(), 0x33 + 0x20);

    // Deep inside the box: the dimming, both shadows at full strength and the glass at 0.72.
    const auto inside = Colour (0x33000000).overlaidWith (Colours::black.withAlpha ((juce::uint8) 0x73))
                                           .overlaidWith (Colours::black.withAlpha ((juce::uint8) 0x59))
                                           .overlaidWith (glassMenuColour.withAlpha (0.72f));
    EXPECT_TRUE (probe::pixelIs (image, 370, 162, inside, 2));
}

TEST (ShortcutsPanelPaint, CloseCrossInTheTopRightCorner)
{
    constexpr int m = 4;
    CountingPanel p;
    const auto image = probe::renderComponent (p.panel, m);

    // The two strokes cross at (boxX + 412, boxY + 24) in the dimmed text colour.
    const auto centre = probe::atPoint (image, { boxX + 412.0f, boxY + 24.0f }, m);
    EXPECT_TRUE (probe::near (centre, themePalette.textDim, 2)) << probe::hex (centre);

    // The drawn cross spans 8 x 8 units plus the stroke's width, inside the larger close area.
    juce::RectangleList<int> lit;
    for (int y = (int) (boxY + 12) * m; y < (int) (boxY + 36) * m; ++y)
        for (int x = (int) (boxX + 400) * m; x < (int) (boxX + 424) * m; ++x)
            if (probe::at (image, x, y).getRed() > 0x40)
                lit.addWithoutMerging ({ x, y, 1, 1 });

    const auto cross = lit.getBounds().toFloat() / (float) m;
    EXPECT_NEAR (cross.getX(), boxX + 407.5f, 0.5f);
    EXPECT_NEAR (cross.getRight(), boxX + 416.5f, 0.5f);
    EXPECT_NEAR (cross.getY(), boxY + 19.5f, 0.5f);
    EXPECT_NEAR (cross.getBottom(), boxY + 28.5f, 0.5f);

    // The middle of each side of the cross is open.
    EXPECT_LT (probe::atPoint (image, { boxX + 412.0f, boxY + 20.5f }, m).getRed(), 0x40);
    EXPECT_LT (probe::atPoint (image, { boxX + 408.5f, boxY + 24.0f }, m).getRed(), 0x40);
}

TEST (ShortcutsPanelPaint, HairlineAtTheTopOfEveryRow)
{
    CountingPanel p;
    const auto image = probe::renderComponent (p.panel);
    const auto hairline = Colours::white.withAlpha ((juce::uint8) 0x12);

    for (int i = 0; i <= 8; ++i)
    {
        const int y = (int) boxY + 46 + 26 * i;

        // Within boxX + 18 ... boxX + 422 the hairline lies over what is above and below it; none
        // follows the last row.
        for (int x : { 168, 300, 380, 571, 167, 572 })
        {
            const auto background = between (image, x, y - 1, y + 1);
            const bool drawn = i < 8 && x >= 168 && x < 572;
            const auto expected = drawn ? background.overlaidWith (hairline) : background;
            EXPECT_TRUE (probe::pixelIs (image, x, y, expected, 1)) << "row " << i << " at x " << x;
        }
    }
}

TEST (ShortcutsPanelPaint, TextColoursAndColumns)
{
    constexpr int m = 8;
    CountingPanel p;
    const auto image = probe::renderComponent (p.panel, m);

    // Text stems cover whole pixels at this magnification: the brightest pixel of a column is
    // its ink alone, with nothing of the darker glass mixed in.
    auto region = [] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, y, w, h).toNearestInt() * m; };

    auto brightest = [&] (juce::Rectangle<int> area)
    {
        juce::Colour best;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (auto c = probe::at (image, x, y); c.getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = c;
        return best;
    };

    const auto title = brightest (region (boxX + 18, boxY + 12, 200, 24));
    EXPECT_TRUE (probe::near (title, themePalette.text, 2)) << probe::hex (title);

    for (int i = 0; i < 8; ++i)
    {
        const auto y = boxY + 46.0f + 26.0f * (float) i;

        const auto gesture = brightest (region (boxX + 18, y + 2, 184, 24));
        EXPECT_TRUE (probe::near (gesture, themePalette.text, 2)) << "row " << i << ": " << probe::hex (gesture);

        const auto description = brightest (region (boxX + 250, y + 2, 172, 24));
        EXPECT_TRUE (probe::near (description, shortcutDescriptionColour, 2)) << "row " << i << ": " << probe::hex (description);

        // The gesture starts at the left inset (the option sign of the third row may bring its
        // own side bearing), the description ends at the right one.
        const auto ink = probe::opaqueBounds (image, region (boxX + 10, y + 1, 420, 24), 250).toFloat() / (float) m;
        EXPECT_GE (ink.getX(), boxX + 18.0f) << "row " << i;
        EXPECT_LE (ink.getX(), boxX + (i == 2 ? 30.0f : 21.0f)) << "row " << i;
        EXPECT_LE (ink.getRight(), boxX + 422.0f) << "row " << i;
        EXPECT_GE (ink.getRight(), boxX + 419.0f) << "row " << i;
        EXPECT_NEAR (ink.getCentreY(), y + 13.0f, 2.5f) << "row " << i;
    }
}

TEST (ShortcutsPanelPaint, BackdropShowsOnlyInsideTheBox)
{
    CountingPanel plain;
    const auto withoutBackdrop = probe::renderComponent (plain.panel);

    CountingPanel p;
    p.panel.backdrop = juce::Image (juce::Image::ARGB, designWidth / 4, designHeight / 4, true);
    p.panel.backdrop.clear (p.panel.backdrop.getBounds(), Colours::red);
    const auto image = probe::renderComponent (p.panel);

    // Inside: the red picture under the glass. Images are drawn at the opacity of the current
    // colour, which the second shadow left at 0x59.
    const auto inside = Colour (0x33000000).overlaidWith (Colours::black.withAlpha ((juce::uint8) 0x73))
                                           .overlaidWith (Colours::black.withAlpha ((juce::uint8) 0x59))
                                           .overlaidWith (Colours::red.withAlpha ((juce::uint8) 0x59))
                                           .overlaidWith (glassMenuColour.withAlpha (0.72f));
    EXPECT_TRUE (probe::pixelIs (image, 370, 162, inside, 2));
    EXPECT_TRUE (probe::pixelIs (image, 152, 20, inside, 40));   // near the corner, still inside

    // Outside the rounded box nothing changes.
    for (auto point : { juce::Point<int> (10, 10), juce::Point<int> (140, 162), juce::Point<int> (370, 290),
                        juce::Point<int> (150, 15) })
        EXPECT_EQ (probe::storedAt (image, point.x, point.y).getNativeARGB(),
                   probe::storedAt (withoutBackdrop, point.x, point.y).getNativeARGB()) << point.toString();
}

//==============================================================================
TEST (ShortcutsPanelMouse, CrossAndOutsideCloseInsideDoesNot)
{
    struct Case { float dx, dy; bool closes; const char* where; };
    const Case cases[] = {
        { 412.0f,  24.0f,  true,  "the drawn cross" },
        { 400.0f,  12.0f,  true,  "the close area's first corner" },
        { 423.9f,  35.9f,  true,  "the close area's far corner" },
        { 399.9f,  24.0f,  false, "left of the close area" },
        { 424.0f,  24.0f,  false, "right of the close area" },
        { 412.0f,  36.0f,  false, "below the close area" },
        { 0.0f,    0.0f,   false, "the box's corner" },
        { 439.9f,  267.9f, false, "the box's far corner" },
        { 220.0f,  150.0f, false, "a row" },
        { -0.1f,   100.0f, true,  "left of the box" },
        { 440.0f,  100.0f, true,  "right of the box" },
        { 100.0f,  -0.1f,  true,  "above the box" },
        { 100.0f,  268.0f, true,  "below the box" },
        { -150.0f, -15.0f, true,  "the window's corner" },
    };

    for (const auto& c : cases)
    {
        CountingPanel p;
        p.panel.mouseDown (mouseDownAt (p.panel, { boxX + c.dx, boxY + c.dy }));
        EXPECT_EQ (p.closes, c.closes ? 1 : 0) << c.where;
    }

    // Any button.
    CountingPanel p;
    p.panel.mouseDown (mouseDownAt (p.panel, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier));
    p.panel.mouseDown (mouseDownAt (p.panel, { boxX + 412.0f, boxY + 24.0f }, juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (p.closes, 2);
}

TEST (ShortcutsPanelMouse, BoxLargerThanTheWindowIsNotClamped)
{
    // 400 x 200: the box starts at (-20, -34), so its close area reaches y = 2.
    CountingPanel p (400, 200);
    p.panel.mouseDown (mouseDownAt (p.panel, { 10.0f, 10.0f }));
    EXPECT_EQ (p.closes, 0);
    p.panel.mouseDown (mouseDownAt (p.panel, { 390.0f, 1.0f }));
    EXPECT_EQ (p.closes, 1);
    p.panel.mouseDown (mouseDownAt (p.panel, { 390.0f, 2.0f }));
    EXPECT_EQ (p.closes, 1);
}

TEST (ShortcutsPanelMouse, OnlyAsksToCloseAndStaysWhereItIs)
{
    juce::Component window;
    window.setSize (designWidth, designHeight);
    auto panel = std::make_unique<ShortcutsPanel> (shortcutRows());
    window.addAndMakeVisible (*panel);
    panel->setBounds (window.getLocalBounds());

    int closes = 0;
    panel->onClose = [&] { ++closes; };
    juce::Component::SafePointer<ShortcutsPanel> watch (panel.get());

    panel->mouseDown (mouseDownAt (*panel, { 5.0f, 5.0f }));
    panel->mouseDown (mouseDownAt (*panel, { 5.0f, 5.0f }));   // a second quick click asks again
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    EXPECT_EQ (closes, 3);
    EXPECT_NE (watch.getComponent(), nullptr);
    EXPECT_EQ (panel->getParentComponent(), &window);
    EXPECT_TRUE (panel->isVisible());

    // Without a handler nothing happens either.
    panel->onClose = nullptr;
    panel->mouseDown (mouseDownAt (*panel, { 5.0f, 5.0f }));
    EXPECT_NE (watch.getComponent(), nullptr);
}

//==============================================================================
TEST (ShortcutsPanelKeys, EscapeAloneClosesOtherKeysTravelOn)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    struct Case { KeyPress key; bool usedAndCloses; const char* name; };
    const Case cases[] = {
        { KeyPress (KeyPress::escapeKey), true, "Escape" },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::leftButtonModifier, 0), true, "Escape with a mouse button down" },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false, "shift + Escape" },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0), false, "ctrl + Escape" },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0), false, "alt + Escape" },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::commandModifier | ModifierKeys::shiftModifier, 0), false, "command + shift + Escape" },
        { KeyPress (KeyPress::returnKey), false, "Return" },
        { KeyPress (KeyPress::spaceKey), false, "Space" },
        { KeyPress ('q', ModifierKeys::commandModifier, 'q'), false, "command + Q" },
        { KeyPress ('a'), false, "A" },
    };

    for (const auto& c : cases)
    {
        CountingPanel p;
        EXPECT_EQ (p.panel.keyPressed (c.key), c.usedAndCloses) << c.name;
        EXPECT_EQ (p.closes, c.usedAndCloses ? 1 : 0) << c.name;
    }

    // Escape is used up even when nobody listens.
    ShortcutsPanel unheard (shortcutRows());
    EXPECT_TRUE (unheard.keyPressed (KeyPress (KeyPress::escapeKey)));
}

//==============================================================================
namespace
{
    /** Something like the window behind the panel: dark background, two coloured fader tracks. */
    struct WindowStandIn : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (themePalette.background);
            g.setColour (themePalette.surface);
            g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (12.0f).withTrimmedTop (48.0f), 10.0f);
            g.setColour (Colour (0xff3a7bff));
            g.fillRoundedRectangle (juce::Rectangle<float> (180.0f, 90.0f, 10.0f, 220.0f), 5.0f);
            g.setColour (Colour (0xffff9f2e));
            g.fillRoundedRectangle (juce::Rectangle<float> (700.0f, 90.0f, 10.0f, 220.0f), 5.0f);
            g.setColour (themePalette.text);
            g.setFont (mulishFont (18.0f, juce::Font::bold));
            g.drawText ("Orvane Vantrel", 20, 10, 300, 30, juce::Justification::centredLeft);
        }
    };
}

TEST (ShortcutsPanelSnapshot, OpenPanelOverTheWindow)
{
    // The window at its size without a hosted editor, the panel laid over it under the
    // window's scale of 1.2, its backdrop the window captured and blurred before it was added.
    WindowStandIn window;
    window.setSize (888, 357);

    ShortcutsPanel panel (shortcutRows());
    panel.backdrop = blurImageForGlass (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f));
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, designWidth, designHeight);
    panel.setTransform (juce::AffineTransform::scale (1.2f));

    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (snapshot::writePng (image, "shortcuts-panel.png"));
}

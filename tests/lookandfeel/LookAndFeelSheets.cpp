// Renders every control of the look and feel in each of its states, and popup menus, to PNG
// files in the build folder, for people to look at. Nothing here is compared with a reference:
// the checks only make sure the pictures were written. Text is set in Mulish when it is
// installed (see README) and in the system's fallback typeface otherwise.

#include "lookandfeel/GlassMenuLnf.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    // Pixels per unit: a 1000 x 800 sheet becomes a 2000 x 1600 image. The snapshot of the real
    // popup menu uses the same factor.
    constexpr float sheetScale = 2.0f;
    constexpr int cellGap = 14, captionHeight = 18;

    // VANTREL_SHEET_DIR must be defined by the build as a string; there is no default here, so
    // without it this does not compile.
    juce::File sheetFolder()    { return juce::File (VANTREL_SHEET_DIR); }

    ::testing::AssertionResult writePng (const juce::Image& image, const juce::String& name)
    {
        // Creating a folder that already exists counts as success, so repeated runs pass here.
        if (! sheetFolder().createDirectory())
            return ::testing::AssertionFailure() << "cannot create " << sheetFolder().getFullPathName();

        const auto file = sheetFolder().getChildFile (name);
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append its picture after the old one.
        file.deleteFile();

        {
            // The stream lives in its own block, so that it is flushed and closed before the
            // picture is reported as written.
            juce::FileOutputStream out (file);
            if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
                return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
        }

        std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        return ::testing::AssertionSuccess();
    }

    /** Rows of captioned cells on the window background, drawn at twice the size. */
    class Sheet
    {
    public:
        Sheet (int widthToUse, int heightToUse)
            : width (widthToUse), height (heightToUse),
              image (juce::Image::ARGB, juce::roundToInt ((float) width * sheetScale), juce::roundToInt ((float) height * sheetScale), true),
              g (image)
        {
            // The transform stays on g for the sheet's whole life, so drawing code, including the
            // callbacks given to cell(), works in units and not in pixels.
            g.addTransform (juce::AffineTransform::scale (sheetScale));
            g.fillAll (themePalette.background);

            // Prints the name of the typeface that was really found, so a viewer can tell a sheet
            // set in Mulish from one set in the fallback.
            const auto typeface = mulishFont (12.0f).getTypefacePtr()->getName();
            g.setColour (themePalette.textDim);
            g.setFont (mulishFont (11.0f));
            g.drawText ("Typeface: " + typeface, width - 260, 6, 250, 16, juce::Justification::centredRight);
        }

        // Starts a section at the left margin. It adds only the gap and its own 22 units, not the
        // height of an unfinished row, so end the previous row with newRow() first or the heading
        // lands on top of its cells.
        void heading (const juce::String& text)
        {
            y += cellGap;
            g.setColour (themePalette.text);
            g.setFont (mulishFont (15.0f, juce::Font::bold));
            g.drawText (text, cellGap, y, width - 2 * cellGap, 20, juce::Justification::centredLeft);
            y += 22;
            x = cellGap;
        }

        /** One captioned cell of the given size at the next place in the current row. */
        void cell (const juce::String& caption, int w, int h, const std::function<void (juce::Graphics&)>& draw)
        {
            // On a 1000 wide sheet cells must end by 986. The 200 wide sliders start at 14, 228,
            // 442 and 656; a fifth would run from 870 to 1070, so it wraps, and seven sliders take
            // two rows.
            if (x + w > width - cellGap)
                newRow();

            g.setColour (themePalette.textDim);
            g.setFont (mulishFont (11.0f));
            g.drawText (caption, x, y, w + cellGap, captionHeight - 4, juce::Justification::centredLeft);

            {
                // Undoes the origin, the clip and whatever colour or font draw() sets, so one cell
                // cannot affect the next. The origin moves first because the clip rectangle is
                // given in the cell's own coordinates.
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (x, y + captionHeight);
                g.reduceClipRegion (0, 0, w, h);
                draw (g);
            }

            x += w + cellGap;
            // Cells in a row may differ in height; the tallest one decides how far newRow() moves
            // down.
            rowHeight = juce::jmax (rowHeight, captionHeight + h);
        }

        // Ends the current row. Resetting rowHeight matters: otherwise a tall row would keep
        // pushing later, lower rows too far down.
        void newRow()
        {
            y += rowHeight + cellGap;
            x = cellGap;
            rowHeight = 0;
        }

        // The order of these members matters: they are initialised as declared, the image takes
        // its size from width and height, and g draws into the image.
        const int width, height;
        juce::Image image;
        juce::Graphics g;

    private:
        // The first y lies just under the typeface note, which covers 6 to 22.
        int x = cellGap, y = 22, rowHeight = 0;
    };

    // Paints a component that is in no window. paintEntireComponent() also draws visible children,
    // such as the label inside a combo box, which calling paint() alone would leave out.
    template <typename ComponentType>
    void paintComponent (juce::Graphics& g, juce::LookAndFeel& lnf, ComponentType& c, int w, int h)
    {
        c.setLookAndFeel (&lnf);
        c.setSize (w, h);
        c.paintEntireComponent (g, false);
        // Detach before returning, so that the component holds no reference to the look and feel
        // when either is destroyed.
        c.setLookAndFeel (nullptr);
    }

    // Builds the caption from the flags in a fixed order: { false, false, true } gives "disabled,
    // down", and { true, false, false } has no parts and gives "normal".
    juce::String stateName (bool enabled, bool highlighted, bool down)
    {
        juce::StringArray parts;
        if (! enabled)      parts.add ("disabled");
        if (highlighted)    parts.add ("highlighted");
        if (down)           parts.add ("down");
        return parts.isEmpty() ? juce::String ("normal") : parts.joinIntoString (", ");
    }

    void drawControls (Sheet& sheet, orvane::LookAndFeel& lnf)
    {
        struct State { bool enabled, highlighted, down; };
        const State buttonStates[] = { { true, false, false }, { true, true, false }, { true, false, true },
                                       { false, false, false }, { false, false, true } };

        sheet.heading ("TextButton");
        for (auto background : { themePalette.control, juce::Colours::transparentBlack })
        {
            for (auto s : buttonStates)
                sheet.cell ((background.isTransparent() ? "outline, " : "") + stateName (s.enabled, s.highlighted, s.down), 120, 28,
                            [&] (juce::Graphics& g)
                {
                    juce::TextButton button ("Load plugin");
                    button.setEnabled (s.enabled);
                    // The drawing functions are called directly below, but colours looked up
                    // through the button still depend on the look and feel it is attached to.
                    button.setLookAndFeel (&lnf);
                    button.setSize (120, 28);
                    // Highlighted and down are passed as arguments, so these states can be shown
                    // without a mouse or a real click.
                    lnf.drawButtonBackground (g, button, background, s.highlighted, s.down);
                    lnf.drawButtonText (g, button, s.highlighted, s.down);
                    button.setLookAndFeel (nullptr);
                });
            sheet.newRow();
        }

        sheet.heading ("ToggleButton");
        // Six cells of 150 with their gaps end at 984, just inside the limit of 986; a wider or
        // additional cell would wrap.
        for (auto on : { false, true })
            for (auto s : { State { true, false, false }, State { true, true, false }, State { false, false, false } })
                sheet.cell (juce::String (on ? "on, " : "off, ") + stateName (s.enabled, s.highlighted, s.down), 150, 30,
                            [&] (juce::Graphics& g)
                {
                    juce::ToggleButton toggle ("Bypass");
                    toggle.setToggleState (on, juce::dontSendNotification);
                    toggle.setEnabled (s.enabled);
                    toggle.setSize (150, 30);
                    lnf.drawToggleButton (g, toggle, s.highlighted, s.down);
                });
        sheet.newRow();

        sheet.heading ("ComboBox");
        // Id 0 is ComboBox's value for no selection, which brings up the placeholder text; ids 1
        // and 2 pick the short and the overlong item.
        for (auto selected : { 0, 1, 2 })
            sheet.cell (selected == 0 ? "nothing chosen" : "item chosen", 180, 26, [&] (juce::Graphics& g)
            {
                juce::ComboBox combo;
                combo.setTextWhenNothingSelected ("Choose a plugin...");
                combo.addItem ("Stereo", 1);
                combo.addItem ("Dual mono with a long name that will not fit", 2);
                combo.setSelectedId (selected, juce::dontSendNotification);
                paintComponent (g, lnf, combo, 180, 26);
            });
        sheet.newRow();

        sheet.heading ("Label");
        for (auto enabled : { true, false })
            sheet.cell (enabled ? "value, Mulish 26 bold" : "value, disabled", 140, 36, [&] (juce::Graphics& g)
            {
                juce::Label label ({}, "-12.5 dB");
                label.setFont (mulishFont (26.0f, juce::Font::bold));
                label.setJustificationType (juce::Justification::centredRight);
                label.setBorderSize ({});
                // Text that is too wide may be squeezed to 60 % of its width before it is cut
                // short.
                label.setMinimumHorizontalScale (0.6f);
                label.setEnabled (enabled);
                paintComponent (g, lnf, label, 140, 36);
            });
        sheet.cell ("caption, Mulish 13", 140, 36, [&] (juce::Graphics& g)
        {
            juce::Label label ({}, "Mid in");
            label.setFont (mulishFont (13.0f));
            paintComponent (g, lnf, label, 140, 36);
        });
        sheet.newRow();

        sheet.heading ("Linear slider");
        struct SliderCase { double minimum, maximum, value; bool enabled; };
        // Covers the middle, both ends, and a range centred on zero. -24 in -60..12 lies at 36 /
        // 72, the same halfway point as 0 in -12..12, so those two pictures differ only through
        // their ranges; 6 and -6 lie at three quarters and one quarter.
        for (auto c : { SliderCase { -60, 12, -24, true }, SliderCase { -60, 12, -60, true }, SliderCase { -60, 12, 12, true },
                        SliderCase { -12, 12, 6, true }, SliderCase { -12, 12, -6, true }, SliderCase { -12, 12, 0, true },
                        SliderCase { -60, 12, -24, false } })
        {
            const auto caption = juce::String (c.minimum) + ".." + juce::String (c.maximum) + " at " + juce::String (c.value)
                               + (c.enabled ? "" : ", disabled");
            sheet.cell (caption, 200, 24, [&] (juce::Graphics& g)
            {
                juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
                // The range must come before the value: a new slider runs from 0 to 10 and
                // setValue() clamps, so -24 would be stored as 0.
                slider.setRange (c.minimum, c.maximum);
                slider.setValue (c.value, juce::dontSendNotification);
                slider.setEnabled (c.enabled);
                paintComponent (g, lnf, slider, 200, 24);
            });
        }
        sheet.newRow();

        sheet.heading ("Glass panels");
        struct PanelCase { const char* caption; juce::Colour tint; float alpha, corner; };
        // The captions repeat the values by hand, so change them together with the numbers beside
        // them.
        for (auto c : { PanelCase { "0xff26262a at 0.62, corner 14", juce::Colour (0xff26262a), 0.62f, 14.0f },
                        PanelCase { "white at 0.09, corner 15", juce::Colours::white, 0.09f, 15.0f },
                        PanelCase { "glassMenuColour at 0.72, corner 12", glassMenuColour, 0.72f, 12.0f },
                        PanelCase { "alpha 0: rim only, corner 8", menuColour, 0.0f, 8.0f } })
            sheet.cell (c.caption, 200, 90, [&] (juce::Graphics& g)
            {
                drawGlassPanel (g, { 0.0f, 0.0f, 200.0f, 90.0f }, c.corner, c.tint, c.alpha);
            });
        sheet.newRow();
    }

    /** A component that shows a picture, standing in for the editor behind a menu. */
    struct PictureHost : juce::Component
    {
        void paint (juce::Graphics& g) override    { g.drawImage (picture, getLocalBounds().toFloat()); }
        juce::Image picture;
    };

    // Filled by position, flags last: { item, "Graphic EQ", true, false, true } is active, not
    // highlighted and ticked. Reordering the members would silently change the sample menu.
    struct MenuLine
    {
        enum Kind { header, item, separator } kind;
        juce::String text;
        bool active = true, highlighted = false, ticked = false, subMenu = false;
    };

    // menuSize() and drawMenu() both walk this list, so the measured size and the drawn rows
    // agree.
    std::vector<MenuLine> sampleMenu()
    {
        return { { MenuLine::header, "EQ" },
                 { MenuLine::item, "Parametric EQ" },
                 { MenuLine::item, "Graphic EQ", true, false, true },
                 { MenuLine::item, "Dynamic EQ", true, true },
                 { MenuLine::item, "Linear Phase EQ (inactive)", false },
                 { MenuLine::item, "By maker", true, false, false, true },
                 { MenuLine::item, "More makers", true, true, false, true },
                 { MenuLine::separator, {} },
                 { MenuLine::item, "Take the plugin out" } };
    }

    /** Draws a menu through the look and feel's own sizing and drawing calls, as the framework
        lays it out (items stacked inside a 2-unit border), with a caller-supplied background. */
    juce::Rectangle<int> menuSize (orvane::LookAndFeel& lnf)
    {
        int width = 0, height = 0;
        for (const auto& line : sampleMenu())
        {
            int w = 0, h = 0;
            lnf.getIdealPopupMenuItemSize (line.text, line.kind == MenuLine::separator, 0, w, h);
            if (line.kind == MenuLine::header)
            {
                // Headers get half as much height again and a quarter more width, as in the
                // framework: a 24 high row becomes 36. drawMenu() must apply the same height rule,
                // or its rows would not fill the measured size.
                h += h / 2;
                w += w / 4;
            }
            width = juce::jmax (width, w);
            height += h;
        }
        return { width + 4, height + 4 };
    }

    // The width is the full one from menuSize(), border included. The background is a callback
    // because the two look and feels are asked for it through different functions, and it has to
    // run first, since the items are painted over it.
    void drawMenu (juce::Graphics& g, orvane::LookAndFeel& lnf, int width, const std::function<void()>& background)
    {
        background();
        int y = 2;

        for (const auto& line : sampleMenu())
        {
            int w = 0, h = 0;
            // Only the height is used here; rows share the menu's inner width whatever their own
            // text needs.
            lnf.getIdealPopupMenuItemSize (line.text, line.kind == MenuLine::separator, 0, w, h);
            if (line.kind == MenuLine::header)
                h += h / 2;

            const juce::Rectangle<int> area (2, y, width - 4, h);

            if (line.kind == MenuLine::header)
                lnf.drawPopupMenuSectionHeader (g, area, line.text);
            else
                lnf.drawPopupMenuItem (g, area, line.kind == MenuLine::separator, line.active, line.highlighted, line.ticked,
                                       line.subMenu, line.text, {}, nullptr, nullptr);
            y += h;
        }
    }

    // Looks only at the DISPLAY variable; unset and empty both count as no display.
    bool hasDisplay()    { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }
}

TEST (LookAndFeelSheets, ControlsInEveryState)
{
    GlassMenuLnf lnf;
    // drawControls() finishes at y 780, closing gap included. Drawing past 800 would be lost, so
    // another row needs a higher sheet here and in the two menu tests.
    Sheet sheet (1000, 800);
    drawControls (sheet, lnf);
    EXPECT_TRUE (writePng (sheet.image, "controls.png"));
}

TEST (LookAndFeelSheets, PopupMenus)
{
    // The controls sheet stands in for the editor that a backdrop captures.
    GlassMenuLnf controlsLnf;
    Sheet controls (1000, 800);
    drawControls (controls, controlsLnf);

    orvane::LookAndFeel plain;
    GlassMenuLnf glass;
    const auto plainSize = menuSize (plain), glassSize = menuSize (glass);

    PictureHost host;
    host.picture = controls.image;
    // The picture is 2000 x 1600 pixels, so a 500 x 400 host shows it with its proportions kept.
    host.setSize (500, 400);
    glass.hostComponent = &host;
    // Captures the host as it looks at this moment, so its picture, its size and hostComponent
    // have to be set first. Without a host the options would carry no parent and the backdrop
    // would stay null.
    const auto withBackdrop = glass.makeMenuOptions (nullptr, true);

    juce::Component window;
    // Added without being made visible: it only supplies a position within the host, and painting
    // the host below leaves it out.
    host.addChildComponent (window);
    // The glass menu is 220 high (header 36, seven items of 24, separator 12, border 4), so from y
    // 150 it ends at 370, inside the host.
    window.setBounds (170, 150, glassSize.getWidth(), glassSize.getHeight());
    // Does by hand what happens for a real menu window. The background drawing uses this window to
    // find the part of the host behind the menu, and falls back to the plain panel when there is
    // none.
    glass.preparePopupMenuWindow (window);

    Sheet sheet (1000, 560);
    sheet.heading ("Popup menus");
    sheet.cell ("orvane::LookAndFeel, unscaled", plainSize.getWidth(), plainSize.getHeight(), [&] (juce::Graphics& g)
    {
        drawMenu (g, plain, plainSize.getWidth(), [&] { plain.drawPopupMenuBackground (g, plainSize.getWidth(), plainSize.getHeight()); });
    });
    sheet.cell ("GlassMenuLnf, menuScale 1.2, no backdrop", glassSize.getWidth(), glassSize.getHeight(), [&] (juce::Graphics& g)
    {
        drawMenu (g, glass, glassSize.getWidth(), [&]
        {
            // Default options have no parent component, and that alone selects the plain panel,
            // even though glass already holds a backdrop.
            glass.drawPopupMenuBackgroundWithOptions (g, glassSize.getWidth(), glassSize.getHeight(), juce::PopupMenu::Options());
        });
    });
    sheet.cell ("GlassMenuLnf over the blurred host", 500, 400, [&] (juce::Graphics& g)
    {
        host.paintEntireComponent (g, false);
        juce::Graphics::ScopedSaveState saved (g);
        // Puts the menu where the window sits in the host, so the blurred part lines up with the
        // sharp picture around it.
        g.setOrigin (window.getPosition());
        drawMenu (g, glass, glassSize.getWidth(), [&]
        {
            glass.drawPopupMenuBackgroundWithOptions (g, glassSize.getWidth(), glassSize.getHeight(), withBackdrop);
        });
    });

    EXPECT_TRUE (writePng (sheet.image, "popup-menus.png"));
    // The backdrop is kept at a quarter of the host's size, 125 x 100 here, and is enlarged to 500
    // x 400 for viewing.
    EXPECT_TRUE (writePng (glass.backdrop.rescaled (glass.backdrop.getWidth() * 4, glass.backdrop.getHeight() * 4), "backdrop.png"));
}

TEST (LookAndFeelSheets, RealPopupMenuOverTheHost)
{
    // The framework's own menu window, opened as the settings menu is: with a backdrop, as a
    // child of the host. Laying a menu out needs the display's geometry.
    if (! hasDisplay())
        GTEST_SKIP() << "no display: run under xvfb-run";

    GlassMenuLnf controlsLnf;
    Sheet controls (1000, 800);
    drawControls (controls, controlsLnf);

    GlassMenuLnf lnf;
    PictureHost host;
    host.picture = controls.image;
    host.setSize (500, 400);
    lnf.hostComponent = &host;

    juce::PopupMenu menu, makers;
    // Filled before it is added to the menu: addSubMenu() takes the submenu by value, so later
    // items would not show up.
    makers.addItem (10, "Orvane Audio");
    menu.setLookAndFeel (&lnf);
    menu.addSectionHeader ("EQ");
    menu.addItem (1, "Parametric EQ");
    menu.addItem (2, "Graphic EQ", true, true);
    menu.addItem (3, "Linear Phase EQ", false);
    menu.addSubMenu ("By maker", makers);
    menu.addSeparator();
    menu.addItem (100000, "Take the plugin out");

    menu.showMenuAsync (lnf.makeMenuOptions (nullptr, true).withTargetScreenArea ({ 170, 150, 1, 1 }), [] (int) {});
    // The window exists as soon as showMenuAsync() returns, so no messages need pumping first. The
    // assertion also guards the child lookup that follows.
    ASSERT_EQ (host.getNumChildComponents(), 1);
    auto* window = host.getChildComponent (0);
    // Shows that the framework itself handed its window to the look and feel, which the sheet
    // above had to do by hand.
    EXPECT_EQ (lnf.menuWindow.getComponent(), window);

    // Without a compositing display the framework makes menu windows opaque and fills their
    // corners white first.
    std::cout << "semi-transparent windows: " << (juce::Desktop::canUseSemiTransparentWindows() ? "yes" : "no") << "\n";
    // Taken while the menu is still open, as it is a child of the host and leaves it once
    // dismissed.
    const auto picture = host.createComponentSnapshot (host.getLocalBounds(), true, sheetScale);
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal finishes through the message queue, so it is given time to run while the host, the
    // menu and the look and feel still exist.
    testsupport::pumpMessagesFor (50);

    EXPECT_TRUE (writePng (picture, "real-popup-menu.png"));
}

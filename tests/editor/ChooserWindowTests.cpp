// The window on the display (under Xvfb) with its menus and the shortcuts panel: the chooser
// opened from the plug-in field at the menu scale and driven to a result, the settings menu over
// its blurred backdrop, the panel's ways of closing, hosted editors hidden behind it, the snapshot
// switch, and the window deleted while a menu or the panel is open.
#include "lookandfeel/GlassBlur.h"
#include "lookandfeel/PixelProbe.h"
#include "lookandfeel/Theme.h"
#include "support/CatalogueTree.h"
#include "support/EditorFixture.h"
#include "support/FixtureEditorLog.h"
#include "support/FixturePlugins.h"
#include "support/HostWindow.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironment.h"
#include "support/UiEvents.h"
#include "Snapshot.h"

#include "processor/VantrelProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using testsupport::EditorAccess;

    // The empty window in design units, and the shortcuts box in it with eight rows.
    constexpr int designWidth = 740, designHeight = 298;
    constexpr float boxX = 150.0f, boxY = 15.0f, boxHeight = 268.0f;   // the box is 440 wide

    /** A processor in a private home and, once opened, its window inside a host's top-level window. */
    class WindowedEditor : public testsupport::EditorTest
    {
    protected:
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no display: run under xvfb-run";

            desktopComponentsBefore = juce::Desktop::getInstance().getNumComponents();
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            testsupport::pumpMessagesFor (20);
            close();
        }

        EditorAccess& open()
        {
            EditorTest::open();
            window = std::make_unique<testsupport::HostWindow> (*editor);
            testsupport::pumpMessagesFor (50);
            return *access;
        }

        /** As a host closes it: the editor first, then its own window. */
        void close()
        {
            EditorTest::close();
            window.reset();
            testsupport::pumpMessagesFor (50);
        }

        void host (const char* personality)
        {
            processor.loadPlugin (testsupport::fixtureDescription (personality), Stereo, {}, {}, true);
            ASSERT_NE (processor.getInstance (0), nullptr) << processor.getStatusText();
        }

        /** The menu window the look and feel prepared after the given one, once it exists. */
        juce::Component* nextMenuWindow (juce::Component* previous = nullptr)
        {
            auto& lnf = access->menuLnf();
            testsupport::pumpUntil ([&] { return lnf.menuWindow != nullptr && lnf.menuWindow.getComponent() != previous; }, 3000);
            auto* menu = lnf.menuWindow.getComponent();
            return menu != previous ? menu : nullptr;
        }

        static std::vector<int> itemScreenHeights (juce::Component& menuWindow)
        {
            std::vector<int> heights;
            for (auto* item : menuWindow.getChildren())
                heights.push_back (item->getScreenBounds().getHeight());
            return heights;
        }

        bool panelCloses()
        {
            return testsupport::pumpUntil ([&] { return access->shortcutsPanel() == nullptr; }, 2000);
        }

        juce::Image windowPicture() { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); }

        testsupport::TemporaryHome home;
        testsupport::FixtureEditorLog log;
        std::unique_ptr<testsupport::HostWindow> window;
        int desktopComponentsBefore = 0;
    };
}

TEST_F (WindowedEditor, ChooserOpensAtTheFieldAtTheMenuScaleAndIsDriven)
{
    // A plug-in in the user's folder that its format cannot open (a bundle without a binary).
    testsupport::writeFakeBundle (home.userVst3Folder(), "Broken Comp",
                                  testsupport::moduleInfo ("Brokenworks", { { "Fx", "Dynamics" } }));
    auto& a = open();

    testsupport::click (a.pluginField());
    auto* top = nextMenuWindow();
    ASSERT_NE (top, nullptr);

    // An ordinary top-level popup at the field, drawn by the window's look and feel at the menu
    // scale only: the field's 1.2 transform does not scale it a second time (24, not 28.8).
    EXPECT_TRUE (top->isOnDesktop());
    EXPECT_EQ (top->getParentComponent(), nullptr);
    EXPECT_TRUE (top->getTransform().isIdentity());
    EXPECT_EQ (&top->getLookAndFeel(), &a.menuLnf());
    EXPECT_EQ (itemScreenHeights (*top), (std::vector<int> { 24 }));   // the group "VST3"
    EXPECT_TRUE (a.menuLnf().backdrop.isNull()) << "the chooser takes no capture";
    const auto field = a.pluginField().getScreenBounds();
    EXPECT_GE (top->getScreenX(), field.getX() - 4);
    EXPECT_LT (top->getScreenX(), field.getRight());

    // Dismissed: nothing happens.
    top->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return a.menuLnf().menuWindow == nullptr; }, 2000));
    testsupport::pumpMessagesFor (30);
    EXPECT_FALSE (processor.pluginSet);
    EXPECT_TRUE (a.statusLine().isEmpty());

    if (testsupport::systemVst3FoldersHoldPlugins())
        GTEST_SKIP() << "the system VST3 folders hold plug-ins, so the menu's items are not known";

    // Again, down the path VST3 > Dynamics > Broken Comp by keys, then chosen.
    testsupport::click (a.pluginField());
    top = nextMenuWindow();
    ASSERT_NE (top, nullptr);
    top->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    top->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    auto* group = nextMenuWindow (top);
    ASSERT_NE (group, nullptr);
    // "Category", Dynamics, separator, "Manufacturer", Brokenworks.
    EXPECT_EQ (itemScreenHeights (*group), (std::vector<int> { 36, 24, 12, 36, 24 }));
    EXPECT_TRUE (snapshot::writePng (group->createComponentSnapshot (group->getLocalBounds(), true, 1.0f), "window-chooser-group.png"));

    group->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    auto* category = nextMenuWindow (group);
    ASSERT_NE (category, nullptr);
    category->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (testsupport::pumpUntil ([&] { return a.statusLine().isNotEmpty(); }, 3000));
    EXPECT_EQ (a.statusLine(), "Broken Comp could not be opened");
    EXPECT_FALSE (processor.pluginSet);
}

TEST_F (WindowedEditor, EmptyFoldersOpenNothingOrOnlyTheWayToTakeThePluginOut)
{
    if (testsupport::systemVst3FoldersHoldPlugins())
        GTEST_SKIP() << "the system VST3 folders hold plug-ins, so the catalogue is not empty";

    // Nothing found, nothing hosted: no menu at all.
    auto& a = open();
    testsupport::click (a.pluginField());
    testsupport::pumpMessagesFor (300);
    EXPECT_EQ (a.menuLnf().menuWindow, nullptr);
    close();

    // Nothing found while a plug-in is hosted (the fixtures lie outside the VST3 folders): only
    // "Take the plugin out", which does so.
    host ("Stereo");
    auto& b = open();
    testsupport::click (b.pluginField());
    auto* menu = nextMenuWindow();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (itemScreenHeights (*menu), (std::vector<int> { 24 }));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! processor.pluginSet; }, 3000));
    EXPECT_EQ (processor.getInstance (0), nullptr);
    EXPECT_EQ (b.hostedEditor (0), nullptr);
    EXPECT_EQ (b.pluginField().getButtonText(), "Choose a plugin...");
}

TEST_F (WindowedEditor, SettingsMenuOverItsBlurredBackdropOpensTheShortcuts)
{
    auto& a = open();

    testsupport::click (a.dotsButton());
    auto* menu = nextMenuWindow();
    ASSERT_NE (menu, nullptr);

    // Inside the window, over a quarter-size blurred picture of it.
    EXPECT_EQ (menu->getParentComponent(), editor.get());
    ASSERT_TRUE (a.menuLnf().backdrop.isValid());
    EXPECT_EQ (a.menuLnf().backdrop.getWidth(), editor->getWidth() / 4);
    EXPECT_EQ (a.menuLnf().backdrop.getHeight(), editor->getHeight() / 4);
    EXPECT_EQ (itemScreenHeights (*menu), (std::vector<int> { 24 }));
    EXPECT_TRUE (snapshot::writePng (windowPicture(), "window-settings-menu.png"));

    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return a.shortcutsPanel() != nullptr; }, 2000));
}

TEST_F (WindowedEditor, ShortcutsPanelClosesByEscapeTheCrossAndOutsideOnly)
{
    auto& a = open();
    const auto before = windowPicture();

    a.showShortcuts();
    auto* panel = a.shortcutsPanel();
    ASSERT_NE (panel, nullptr);

    // Over the whole window in front of everything, under the window's scale, with the keyboard.
    EXPECT_EQ (editor->getChildren().getLast(), panel);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight));
    EXPECT_EQ (panel->getTransform(), juce::AffineTransform::scale (1.2f));
    EXPECT_TRUE (panel->hasKeyboardFocus (false));

    // Its backdrop is the window as it was before the panel came: captured before it was added.
    ASSERT_TRUE (panel->backdrop.isValid());
    {
        const auto expected = blurImageForGlass (before);
        ASSERT_EQ (panel->backdrop.getBounds(), expected.getBounds());
        int worst = 0;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                const auto p = panel->backdrop.getPixelAt (x, y), q = expected.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()));
            }
        EXPECT_LE (worst, 2);
    }

    // Pixels: the window dimmed outside the box, the glass box where it belongs, the cross.
    const auto open = windowPicture();
    EXPECT_TRUE (snapshot::writePng (open, "window-shortcuts-panel.png"));
    {
        const auto outside = before.getPixelAt (30, 330), dimmed = open.getPixelAt (30, 330);
        EXPECT_TRUE (probe::near (dimmed, juce::Colour::fromFloatRGBA (outside.getFloatRed() * 0.8f, outside.getFloatGreen() * 0.8f,
                                                                      outside.getFloatBlue() * 0.8f, 1.0f), 3))
            << probe::hex (outside) << " " << probe::hex (dimmed);

        // The box spans (150, 15, 440, 268) units: just inside its left edge the glass is lighter
        // than the dimmed window just outside it.
        const int midY = juce::roundToInt ((boxY + boxHeight * 0.5f) * 1.2f);
        EXPECT_GT (open.getPixelAt (juce::roundToInt ((boxX + 3.0f) * 1.2f), midY).getPerceivedBrightness(),
                   open.getPixelAt (juce::roundToInt ((boxX - 3.0f) * 1.2f), midY).getPerceivedBrightness());

        juce::Colour brightest = juce::Colours::black;
        for (int y = juce::roundToInt ((boxY + 20.0f) * 1.2f); y <= juce::roundToInt ((boxY + 28.0f) * 1.2f); ++y)
            for (int x = juce::roundToInt ((boxX + 408.0f) * 1.2f); x <= juce::roundToInt ((boxX + 416.0f) * 1.2f); ++x)
                if (open.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = open.getPixelAt (x, y);
        EXPECT_TRUE (probe::near (brightest, themePalette.textDim, 48)) << probe::hex (brightest);
    }

    struct Case
    {
        const char* what;
        std::function<void (ShortcutsPanel&)> act;
        bool closes;
    };

    // A key the panel does not use travels on through the window, where nothing uses it either.
    const auto key = [this] (juce::KeyPress k, bool usedUp)
    {
        return [this, k, usedUp] (ShortcutsPanel&) { EXPECT_EQ (testsupport::pressKeyThroughPeer (*window, k), usedUp); };
    };
    const auto clickAt = [] (float x, float y) { return [x, y] (ShortcutsPanel& p) { testsupport::clickThroughPeer (p, { x, y }); }; };
    using juce::KeyPress;
    using juce::ModifierKeys;

    const Case cases[] = {
        { "Escape",                 key (KeyPress (KeyPress::escapeKey), true), true },
        { "shift Escape",           key (KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false), false },
        { "ctrl Escape",            key (KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0), false), false },
        { "alt Escape",             key (KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0), false), false },
        { "another key",            key (KeyPress ('a'), false), false },
        { "the cross",              clickAt (boxX + 412.0f, boxY + 24.0f), true },
        { "the cross area's corner", clickAt (boxX + 400.5f, boxY + 12.5f), true },
        { "inside the box",         clickAt (boxX + 100.0f, boxY + 100.0f), false },
        { "the title",              clickAt (boxX + 30.0f, boxY + 20.0f), false },
        { "outside the box",        clickAt (20.0f, 20.0f), true },
        { "just left of the box",   clickAt (boxX - 1.0f, boxY + 100.0f), true },
        { "just below the box",     clickAt (boxX + 100.0f, boxY + boxHeight + 1.0f), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        a.showShortcuts();
        auto* p = a.shortcutsPanel();
        ASSERT_NE (p, nullptr);
        ASSERT_TRUE (p->hasKeyboardFocus (false));

        c.act (*p);
        EXPECT_EQ (a.shortcutsPanel(), p) << "the close is carried out later, not inside the event";
        if (c.closes)
            EXPECT_TRUE (panelCloses());
        else
        {
            testsupport::pumpMessagesFor (150);   // a posted close would have run by now
            EXPECT_EQ (a.shortcutsPanel(), p);
        }
    }

    // Two quick clicks outside post two closes; the second finds the panel gone.
    a.showShortcuts();
    ASSERT_NE (a.shortcutsPanel(), nullptr);
    testsupport::clickThroughPeer (*a.shortcutsPanel(), { 20.0f, 20.0f });
    testsupport::clickThroughPeer (*a.shortcutsPanel(), { 20.0f, 20.0f });
    EXPECT_TRUE (panelCloses());
    testsupport::pumpMessagesFor (30);
    EXPECT_EQ (a.shortcutsPanel(), nullptr);
}

TEST_F (WindowedEditor, HostedEditorIsHiddenWhileThePanelIsOpen)
{
    host ("Editor");
    auto& a = open();
    ASSERT_NE (a.hostedEditor (0), nullptr);
    EXPECT_TRUE (a.hostedEditor (0)->isVisible());
    EXPECT_EQ (editor->getBounds().getHeight(), 642);

    a.showShortcuts();
    auto* panel = a.shortcutsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (a.hostedEditor (0)->isVisible());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, designWidth, 535));

    // Chosen again while open: the same panel over the same picture, the focus where it was.
    const auto* pixels = panel->backdrop.getPixelData();
    a.settingsMenuResult (shortcutsMenuItemId);
    EXPECT_EQ (a.shortcutsPanel(), panel);
    EXPECT_EQ (panel->backdrop.getPixelData(), pixels);
    EXPECT_TRUE (panel->hasKeyboardFocus (false));

    // Other results of the settings menu, a dismissal among them, do nothing.
    for (int id : { 0, -1, 2 })
        a.settingsMenuResult (id);
    EXPECT_EQ (a.shortcutsPanel(), panel);

    testsupport::pressKeyThroughPeer (*window, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (panelCloses());
    EXPECT_TRUE (a.hostedEditor (0)->isVisible());
    EXPECT_EQ (editor->getWidth(), 888);
    EXPECT_EQ (editor->getHeight(), 642);
    EXPECT_EQ (window->getHeight(), 642);
}

TEST_F (WindowedEditor, SnapSwitchOpensThePanelAtConstruction)
{
    host ("Editor");
    testsupport::ScopedEnvironment snap ("ORVANE_SNAP_SHORTCUTS", "1");

    EditorTest::open();

    // Open before the host first shows the window, the hosted editor behind it.
    ASSERT_NE (access->shortcutsPanel(), nullptr);
    EXPECT_TRUE (access->shortcutsPanel()->backdrop.isValid());
    ASSERT_NE (access->hostedEditor (0), nullptr);
    EXPECT_FALSE (access->hostedEditor (0)->isVisible());

    window = std::make_unique<testsupport::HostWindow> (*editor);
    testsupport::pumpMessagesFor (50);
    EXPECT_NE (access->shortcutsPanel(), nullptr);
    EXPECT_TRUE (snapshot::writePng (windowPicture(), "window-shortcuts-panel-snap-switch.png"));

    testsupport::clickThroughPeer (*access->shortcutsPanel(), { 5.0f, 5.0f });
    EXPECT_TRUE (panelCloses());
    EXPECT_TRUE (access->hostedEditor (0)->isVisible());

    // An empty value is no request.
    close();
    testsupport::ScopedEnvironment empty ("ORVANE_SNAP_SHORTCUTS", "");
    open();
    EXPECT_EQ (access->shortcutsPanel(), nullptr);
}

TEST_F (WindowedEditor, DeletedWhileAMenuOrThePanelIsOpen)
{
    host ("Editor");

    struct Case
    {
        const char* what;
        std::function<void (EditorAccess&)> openIt;
        bool settles;   // false: deleted with the posted close still waiting
    };

    const Case cases[] = {
        { "chooser menu",    [] (EditorAccess& a) { testsupport::click (a.pluginField()); }, true },
        { "settings menu",   [] (EditorAccess& a) { testsupport::click (a.dotsButton()); }, true },
        { "shortcuts panel", [] (EditorAccess& a) { a.showShortcuts(); }, true },
        { "panel closing",   [] (EditorAccess& a) { a.showShortcuts(); testsupport::clickThroughPeer (*a.shortcutsPanel(), { 5.0f, 5.0f }); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.openIt (open());

        // The first menu of a process takes a while to appear on the display.
        auto isShowing = [&] { return access->menuLnf().menuWindow != nullptr || access->shortcutsPanel() != nullptr; };
        if (c.settles)
            testsupport::pumpUntil (isShowing, 3000);

        EXPECT_TRUE (isShowing());

        close();
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu outlived the window";
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponentsBefore);
        EXPECT_TRUE (processor.pluginSet);
        EXPECT_NE (processor.getInstance (0), nullptr);
    }

    EXPECT_EQ (log.stillOpen(), 0);
}

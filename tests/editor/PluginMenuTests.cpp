/*
 * Checks the plug-in menus from building to choosing: what they list, what their ids mean, and how
 * they behave as real windows driven by key presses. addEntry fills a small catalogue,
 * sampleCatalogue fixes its contents, and describe turns the built menu into text that is compared
 * with hostedTree. The id a menu returns then goes through chooserActionFor or choiceIndexFor,
 * which turn the one-based id into a zero-based index or into another action. The window tests
 * share ScaledWindow, whose look and feel records the menu window it last prepared; nextMenuWindow
 * relies on that record to follow submenus as they open. They need a display and skip themselves
 * without one.
 */
#include "editor/PluginMenus.h"
#include "editor/ShortcutsPanel.h"

#include "lookandfeel/GlassMenuLnf.h"
#include "support/FakePluginFormat.h"
#include "support/FixturePlugins.h"
#include "support/MessagePump.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
    /** Adds an entry as the catalogue builder files it: into its group's maker index and into
        each of its categories (given here already in natural order). */
    void addEntry (PluginCatalogue& catalogue, const juce::String& format, const juce::String& name,
                   const juce::String& maker, const juce::StringArray& categories)
    {
        // The id is the size after adding, so ids count from 1 and entry id - 1 belongs to id. The
        // first entry gets id 1 at index 0, which leaves 0 free to mean a dismissed menu.
        catalogue.entries.add ({ format, "/plugins/" + name + ".vst3", name });
        const int id = catalogue.entries.size();

        // Formats are matched by exact name, and a new group goes to the end, so groups keep the
        // order in which their formats first appear: VST3 before Fake in the sample.
        auto* group = std::find_if (catalogue.groups.begin(), catalogue.groups.end(),
                                    [&] (const PluginCatalogue::Group& g) { return g.name == format; });
        if (group == catalogue.groups.end())
        {
            // Adding may move the array's storage, and the pointer found above was only the end
            // marker, so the group is fetched again from its new place.
            catalogue.groups.add ({ format, {}, {} });
            group = &catalogue.groups.getReference (catalogue.groups.size() - 1);
        }

        // One maker holds one id per name, so adding the same format, maker and name again would
        // replace the id here, while the category lists below would gain a second item. The sample
        // has no such pair.
        group->byMaker[maker][name] = id;
        for (const auto& category : categories)
            group->byCategory[category].add ({ name, id });
    }

    /** Two formats; categories whose names sort differently from their fixed order; makers that
        sort by case; the name "Comp" from two makers, in two categories and in both formats. */
    PluginCatalogue sampleCatalogue()
    {
        // The order of these calls decides the ids noted at the end of each line. The expected
        // tree and the key-driven tests name those ids, so a new entry belongs at the end, or the
        // expectations have to change with it.
        PluginCatalogue c;
        addEntry (c, "VST3", "Comp",    "Zeta",  { "Dynamics", "Other" });   // 1
        addEntry (c, "VST3", "Comp",    "beta",  { "Dynamics" });            // 2
        addEntry (c, "VST3", "Limit",   "Zeta",  { "Dynamics" });            // 3
        addEntry (c, "VST3", "Para EQ", "Alpha", { "EQ" });                  // 4
        addEntry (c, "VST3", "Hall",    "Alpha", { "Reverb" });              // 5
        addEntry (c, "VST3", "Echo",    "Alpha", { "Delay" });               // 6
        addEntry (c, "Fake", "Comp",    "Zeta",  { "Dynamics" });            // 7
        addEntry (c, "Fake", "Tape",    "Zeta",  { "Delay", "Harmonic" });   // 8
        return c;
    }

    /** One line per item: submenus as "> name", headers in brackets, separators as "---",
        items as "id text"; ticked ones end in " *", disabled ones in " (off)". */
    void describe (const juce::PopupMenu& menu, int depth, juce::StringArray& lines)
    {
        // The iterator stays on one level here; submenus are entered by the recursive call below,
        // which is how the depth for the indent is known.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            juce::String line = juce::String::repeatedString ("  ", depth);

            // Separators and headers are told apart before ordinary items, so their ids are not
            // printed. A submenu shows an id only when it has one other than 0, so giving a
            // submenu an id of its own would change the text and fail the comparison.
            if (item.isSeparator)
                line << "---";
            else if (item.isSectionHeader)
                line << "[" << item.text << "]";
            else if (item.subMenu != nullptr)
                line << "> " << item.text << (item.itemID != 0 ? " #" + juce::String (item.itemID) : juce::String());
            else
                line << item.itemID << " " << item.text;

            // The marks are added after the kind of item is settled, so submenus can carry them
            // too: a ticked category reads "> Dynamics *".
            if (item.isTicked)
                line << " *";
            if (! item.isEnabled)
                line << " (off)";

            // The parent's line goes in before its children's, which makes the list read from top
            // to bottom like the open menu.
            lines.add (line);

            if (item.subMenu != nullptr)
                describe (*item.subMenu, depth + 1, lines);
        }
    }

    juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;
        // The lines are joined without a trailing line break, and a menu without items gives an
        // empty string.
        describe (menu, 0, lines);
        return lines.joinIntoString ("\n");
    }

    // The sample catalogue's menu with "Comp" hosted.
    const char* const hostedTree = R"(> VST3
  [Category]
  > EQ
    4 Para EQ
  > Dynamics *
    1 Comp *
    2 Comp *
    3 Limit
  > Reverb
    5 Hall
  > Delay
    6 Echo
  > Other *
    1 Comp *
  ---
  [Manufacturer]
  > Alpha
    6 Echo
    5 Hall
    4 Para EQ
  > Zeta *
    1 Comp *
    3 Limit
  > beta *
    2 Comp *
> Fake
  [Category]
  > Dynamics *
    7 Comp *
  > Delay
    8 Tape
  > Harmonic
    8 Tape
  ---
  [Manufacturer]
  > Zeta *
    7 Comp *
    8 Tape
---
100000 Take the plugin out)";

    juce::String withoutTicksAndTakeOut (juce::String tree)
    {
        // The cut is made at the last separator that directly follows a line break. Separators
        // inside a format are indented, as in "\n  ---", and do not match, so only the outermost
        // one and the take-out item after it are dropped.
        return tree.replace (" *", "").upToLastOccurrenceOf ("\n---", false, false);
    }

    // All the descriptions share one file, as when a single bundle holds several plug-ins. The
    // returned array owns them.
    juce::OwnedArray<juce::PluginDescription> descriptionsNamed (const juce::StringArray& names)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        for (const auto& name : names)
        {
            auto* d = descriptions.add (new juce::PluginDescription());
            d->name = name;
            d->fileOrIdentifier = "/plugins/Pair.vst3";
        }
        return descriptions;
    }
}

//==============================================================================
TEST (ChooserMenu, TreeWithAPluginHosted)
{
    // The hosted plug-in is passed by name alone, so every "Comp" is ticked, whatever its maker or
    // format: ids 1, 2 and 7, along with the categories and makers that contain them. The format
    // submenus themselves carry no tick.
    EXPECT_EQ (describe (PluginMenus::buildChooserMenu (sampleCatalogue(), true, "Comp", nullptr)), juce::String (hostedTree));
}

TEST (ChooserMenu, NothingHostedMeansNoTicksAndNoTakeOut)
{
    // A stale name without a plug-in set ticks nothing.
    const auto expected = withoutTicksAndTakeOut (hostedTree);
    // The name is passed although nothing is hosted, so this shows that the flag decides, not the
    // name. The next line gives the same menu with an empty name.
    EXPECT_EQ (describe (PluginMenus::buildChooserMenu (sampleCatalogue(), false, "Comp", nullptr)), expected);
    EXPECT_EQ (describe (PluginMenus::buildChooserMenu (sampleCatalogue(), false, {}, nullptr)), expected);
}

TEST (ChooserMenu, TicksMatchTheHostedNameExactly)
{
    // The expected ticks are listed in menu order with their indent removed. "Tape" is one entry
    // in two categories and under one maker, so it gives three submenu lines and three item lines.
    struct Case { const char* hostedName; juce::StringArray ticked; };
    const Case cases[] = {
        { "comp",      {} },                                        // letter case differs
        { "Comp ",     {} },
        { "Comp.vst3", {} },                                        // the plug-in's own name differs from its file
        { "",          {} },
        { "Tape",      { "> Delay *", "8 Tape *", "> Harmonic *", "8 Tape *", "> Zeta *", "8 Tape *" } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray lines;
        describe (PluginMenus::buildChooserMenu (sampleCatalogue(), true, c.hostedName, nullptr), 0, lines);

        juce::StringArray ticked;
        for (auto line : lines)
            if (line.endsWith (" *"))
                ticked.add (line.trim());

        EXPECT_EQ (ticked, c.ticked) << "hosted " << c.hostedName;
        // The take-out item depends on something being hosted, not on the name being found, so it
        // stays last even when no line is ticked.
        EXPECT_EQ (lines[lines.size() - 1], "100000 Take the plugin out") << "hosted " << c.hostedName;
    }
}

TEST (ChooserMenu, EmptyCatalogue)
{
    const PluginCatalogue empty;

    // Nothing found and nothing hosted: no items, so there is nothing to open.
    const auto nothing = PluginMenus::buildChooserMenu (empty, false, {}, nullptr);
    // A count of 0 rules out stray separators and headers as well, since those would be counted as
    // items.
    EXPECT_EQ (nothing.getNumItems(), 0);

    // Nothing found while a plug-in is set: only the way to take it out, no separator before it.
    EXPECT_EQ (describe (PluginMenus::buildChooserMenu (empty, true, "Comp", nullptr)), "100000 Take the plugin out");
}

TEST (ChooserMenu, SingleFormat)
{
    // "Other" is the maker here, not the category. A single format still gets its own submenu
    // rather than having its contents moved up to the top level.
    PluginCatalogue c;
    addEntry (c, "VST3", "ZamComp", "Other", { "Dynamics" });

    EXPECT_EQ (describe (PluginMenus::buildChooserMenu (c, true, "ZamComp", nullptr)),
               "> VST3\n  [Category]\n  > Dynamics *\n    1 ZamComp *\n  ---\n  [Manufacturer]\n  > Other *\n    1 ZamComp *\n"
               "---\n100000 Take the plugin out");
}

TEST (ChoiceMenu, OneItemPerDescriptionInFoundOrder)
{
    EXPECT_EQ (describe (PluginMenus::buildChoiceMenu (descriptionsNamed ({ "Pair Left", "Pair Right" }), nullptr)),
               "1 Pair Left\n2 Pair Right");
    // Ids follow the position in the list, without sorting or merging: the two "B" descriptions
    // stay separate as 1 and 3.
    EXPECT_EQ (describe (PluginMenus::buildChoiceMenu (descriptionsNamed ({ "B", "A", "B" }), nullptr)), "1 B\n2 A\n3 B");
    EXPECT_EQ (PluginMenus::buildChoiceMenu (descriptionsNamed ({}), nullptr).getNumItems(), 0);
}

//==============================================================================
TEST (ChooserResult, WhatEachIdMeans)
{
    using Kind = PluginMenus::ChooserAction::Kind;
    struct Case { int id, numEntries; Kind kind; int entryIndex; };

    // Entry ids run from 1 to numEntries, and 100000 is reserved for taking the plug-in out, even
    // when the catalogue is long enough to reach it. Its neighbours keep their ordinary meaning:
    // with enough entries, 99999 opens index 99998 and 100001 opens index 100000.
    const Case cases[] = {
        { 0,       8, Kind::nothing, -1 },   // dismissed
        { -1,      8, Kind::nothing, -1 },
        { INT_MIN, 8, Kind::nothing, -1 },
        { 1,       8, Kind::open,     0 },
        { 2,       8, Kind::open,     1 },
        { 7,       8, Kind::open,     6 },
        { 8,       8, Kind::open,     7 },
        { 9,       8, Kind::nothing, -1 },   // one past the end
        { 1,       0, Kind::nothing, -1 },
        { 100000,  8, Kind::takeOut, -1 },
        { 100000,  0, Kind::takeOut, -1 },   // whatever the number of entries
        { 100000, 100000, Kind::takeOut, -1 },
        { 100000, 200000, Kind::takeOut, -1 },
        { 99999, 100000, Kind::open, 99998 },
        { 100001, 8, Kind::nothing, -1 },
        { 100001, 200000, Kind::open, 100000 },
        { INT_MAX, 8, Kind::nothing, -1 },
    };

    for (const auto& c : cases)
    {
        const auto action = PluginMenus::chooserActionFor (c.id, c.numEntries);
        EXPECT_EQ (action.kind, c.kind) << "id " << c.id << " of " << c.numEntries;
        EXPECT_EQ (action.entryIndex, c.entryIndex) << "id " << c.id << " of " << c.numEntries;
    }

    // Every id the sample menu offers, with or without a plug-in hosted, means what it shows.
    const auto catalogue = sampleCatalogue();
    for (bool hosted : { false, true })
    {
        const auto menu = PluginMenus::buildChooserMenu (catalogue, hosted, "Comp", nullptr);

        // The second argument makes the iterator enter submenus, so the items inside categories
        // and makers are reached without recursion here.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            // These rows only structure the menu and stand for no entry, so their ids are not
            // looked up.
            if (item.subMenu != nullptr || item.isSeparator || item.isSectionHeader)
                continue;

            const auto action = PluginMenus::chooserActionFor (item.itemID, catalogue.entries.size());

            if (item.text == "Take the plugin out")
            {
                // This branch must not be reached in the round without a hosted plug-in, since the
                // menu then offers nothing to take out.
                EXPECT_TRUE (hosted);
                EXPECT_EQ (action.kind, Kind::takeOut);
            }
            else
            {
                // Any other action carries the index -1, so the test stops here before the index
                // is used to look up an entry.
                ASSERT_EQ (action.kind, Kind::open) << item.text;
                EXPECT_EQ (catalogue.entries[action.entryIndex].name, item.text);
            }
        }
    }
}

TEST (ChoiceResult, WhatEachIdMeans)
{
    // The range is 1 to numDescriptions, giving id - 1, and everything else gives -1. The
    // chooser's 100000 has no special meaning in this menu: with two descriptions it is simply out
    // of range.
    struct Case { int id, numDescriptions, index; };
    for (auto c : { Case { 0, 2, -1 }, Case { -1, 2, -1 }, Case { INT_MIN, 2, -1 }, Case { 1, 2, 0 }, Case { 2, 2, 1 },
                    Case { 3, 2, -1 }, Case { 1, 0, -1 }, Case { 100000, 2, -1 }, Case { INT_MAX, 2, -1 } })
        EXPECT_EQ (PluginMenus::choiceIndexFor (c.id, c.numDescriptions), c.index) << "id " << c.id << " of " << c.numDescriptions;
}

//==============================================================================
namespace
{
    /** A format in which every file holds the plug-ins named in it after a colon, comma-separated. */
    struct ListingFormat : testsupport::FakePluginFormat
    {
        using FakePluginFormat::FakePluginFormat;

        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& found, const juce::String& file) override
        {
            // The text after the first colon is split at commas, so "pair:Left,Right" gives two
            // plug-ins, while "empty:" leaves no tokens and adds nothing. Results are appended, so
            // what another format found earlier stays in the list.
            for (const auto& name : juce::StringArray::fromTokens (file.fromFirstOccurrenceOf (":", false, false), ",", {}))
            {
                // The call without arguments reaches the describe inherited from the base format,
                // not the functions above that print menus. Its result is the starting point, and
                // the name and file are then replaced.
                auto* d = found.add (new juce::PluginDescription (describe()));
                d->name = name;
                d->fileOrIdentifier = file;
            }
        }
    };
}

TEST (ChosenFile, DescriptionsFromEveryFormatOfThatName)
{
    // The manager takes ownership of the formats added to it, so they are not deleted here.
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new ListingFormat ("Fake"));
    formats.addFormat (new ListingFormat ("fake"));   // another format, by letter case
    formats.addFormat (new ListingFormat ("Fake"));

    // Joining the names keeps order and duplicates visible, so one string shows both which formats
    // answered and how often.
    auto names = [] (const juce::OwnedArray<juce::PluginDescription>& found)
    {
        juce::StringArray result;
        for (auto* d : found)
            result.add (d->name);
        return result.joinIntoString (",");
    };

    // Two formats named exactly so, in registration order, each adding what it finds.
    EXPECT_EQ (names (*PluginMenus::findDescriptions (formats, "Fake", "pair:Left,Right")), "Left,Right,Left,Right");
    EXPECT_EQ (names (*PluginMenus::findDescriptions (formats, "fake", "pair:Left,Right")), "Left,Right");
    EXPECT_EQ (names (*PluginMenus::findDescriptions (formats, "VST3", "pair:Left,Right")), "");
    // Finding nothing gives an empty list, not a null one, so the result can be used without a
    // null check.
    EXPECT_TRUE (PluginMenus::findDescriptions (formats, "Fake", "empty:")->isEmpty());

    EXPECT_EQ (PluginMenus::couldNotOpenText ("ZamComp"), "ZamComp could not be opened");
}

TEST (ChosenFile, RealBundles)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    // A bundle with one plug-in, as the catalogue lists it.
    const auto stereo = PluginMenus::findDescriptions (formats, "VST3", testsupport::fixtureBundle ("Stereo").getFullPathName());
    // The test has to stop here if the list is empty, because getFirst would then return null and
    // the next line would dereference it.
    ASSERT_EQ (stereo->size(), 1);
    EXPECT_EQ (stereo->getFirst()->fileOrIdentifier, testsupport::fixtureBundle ("Stereo").getFullPathName());

    // A bundle that cannot be opened, and one that was removed after the menu opened.
    EXPECT_TRUE (PluginMenus::findDescriptions (formats, "VST3", testsupport::fixtureBundle ("Garbage").getFullPathName())->isEmpty());
    EXPECT_TRUE (PluginMenus::findDescriptions (formats, "VST3", "/nonexistent/Gone.vst3")->isEmpty());
}

//==============================================================================
namespace
{
    /** A desktop window laid out like the editor: its controls sit in a content component
        scaled by 1.2, among them the chooser field the menu is attached to. */
    struct ScaledWindow : juce::Component
    {
        ScaledWindow()
        {
            // The look and feel is set on the window, so the child components inherit it and it
            // needs removing in one place only.
            setLookAndFeel (&lnf);
            lnf.hostComponent = this;
            lnf.menuScale = 1.2f;

            // The content is laid out in unscaled units: 740 x 298 times 1.2 gives 888 x 357.6,
            // which the window's 888 x 357 below matches in whole pixels.
            content.setTransform (juce::AffineTransform::scale (1.2f));
            content.setBounds (0, 0, 740, 298);
            content.addAndMakeVisible (field);
            field.setBounds (200, 10, 340, 28);
            addAndMakeVisible (content);

            setBounds (100, 100, 888, 357);
            // The window needs a place on the desktop before a menu can be positioned against the
            // screen bounds of its field.
            addToDesktop (0);
            setVisible (true);
        }

        ~ScaledWindow() override
        {
            // Menus still open after a failed assertion use this look and feel. They are dismissed
            // and given time to go while lnf still exists, and only then is it detached; lnf is
            // destroyed before the component base, which would otherwise still refer to it.
            juce::PopupMenu::dismissAllActiveMenus();
            testsupport::pumpMessagesFor (20);
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override    { g.fillAll (juce::Colour (0xff050507)); }

        GlassMenuLnf lnf;   // outlives the children, which use it
        juce::Component content, field;
    };

    // Screen bounds include every scale applied on the way, so these heights would reveal a second
    // scaling: a row of 24 would grow by 1.2 to about 29.
    std::vector<int> itemScreenHeights (juce::Component& menuWindow)
    {
        std::vector<int> heights;
        for (auto* item : menuWindow.getChildren())
            heights.push_back (item->getScreenBounds().getHeight());
        return heights;
    }

    /** Waits until the look and feel has prepared a menu window other than the given one. */
    juce::Component* nextMenuWindow (GlassMenuLnf& lnf, juce::Component* previous)
    {
        // Menus open asynchronously, so messages must be pumped before the window exists.
        // Comparing with the previous window matters for submenus, since the record still names
        // the parent until the submenu is prepared. If the wait runs out, the result is null,
        // which callers assert on.
        testsupport::pumpUntil ([&] { return lnf.menuWindow != nullptr && lnf.menuWindow.getComponent() != previous; }, 2000);
        auto* window = lnf.menuWindow.getComponent();
        return window != previous ? window : nullptr;
    }

    juce::Image snapshotOf (juce::Component& menuWindow)
    {
        return menuWindow.createComponentSnapshot (menuWindow.getLocalBounds(), true, 2.0f);
    }
}

TEST (ChooserMenuWindow, ShownAtTheMenuScaleOnceAndChosenByKeys)
{
    // An unset or empty DISPLAY skips the test before any window is created.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";

    ScaledWindow window;
    // The value -1 means that no answer has come yet, since a dismissed menu answers 0. The
    // callback holds its own share of the number because it may still run while the window's
    // destructor pumps messages, when this local handle is already gone.
    auto chosen = std::make_shared<int> (-1);

    // The false asks for a menu in its own desktop window without a backdrop; the settings test
    // passes true and gets one placed inside the window.
    PluginMenus::buildChooserMenu (sampleCatalogue(), true, "Comp", &window.lnf)
        .showMenuAsync (window.lnf.makeMenuOptions (&window.field, false), [chosen] (int id) { *chosen = id; });

    // A top-level window of its own, drawn by the look and feel, at the menu scale only: the
    // field's transform does not scale the menu a second time.
    auto* top = nextMenuWindow (window.lnf, nullptr);
    ASSERT_NE (top, nullptr);
    EXPECT_TRUE (top->isOnDesktop());
    EXPECT_EQ (top->getParentComponent(), nullptr);
    EXPECT_EQ (&top->getLookAndFeel(), &window.lnf);
    EXPECT_TRUE (top->getTransform().isIdentity());
    EXPECT_EQ (itemScreenHeights (*top), (std::vector<int> { 24, 24, 12, 24 }));   // VST3, Fake, separator, take out
    // The items add up to 84, and 2 more at the top and bottom edges make 88.
    EXPECT_EQ (top->getScreenBounds().getHeight(), 2 + 24 + 24 + 12 + 24 + 2);
    EXPECT_TRUE (window.lnf.backdrop.isNull());   // no capture for the chooser
    EXPECT_TRUE (snapshot::writePng (snapshotOf (*top), "chooser-menu.png"));

    // Down to "VST3", into it; down to "EQ" (past the header), into it; down to "Para EQ", choose.
    top->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // Keys are handed straight to the menu window, so the test does not depend on which window the
    // desktop has given the focus.
    top->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    auto* group = nextMenuWindow (window.lnf, top);
    ASSERT_NE (group, nullptr);
    // Header "Category" (24 * 1.5), five categories, separator, header, three makers.
    EXPECT_EQ (itemScreenHeights (*group), (std::vector<int> { 36, 24, 24, 24, 24, 24, 12, 36, 24, 24, 24 }));
    EXPECT_TRUE (snapshot::writePng (snapshotOf (*group), "chooser-menu-group.png"));

    group->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));   // the first category is selected on opening
    auto* category = nextMenuWindow (window.lnf, group);
    ASSERT_NE (category, nullptr);
    // In the sample, only Para EQ is filed under EQ, so this submenu has a single row.
    EXPECT_EQ (itemScreenHeights (*category), (std::vector<int> { 24 }));
    EXPECT_TRUE (snapshot::writePng (snapshotOf (*category), "chooser-menu-category.png"));

    category->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The answer arrives through the message loop after the key press returns, so it has to be
    // waited for.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return *chosen != -1; }, 2000));
    EXPECT_EQ (*chosen, 4);

    // The catalogue is built anew on each call, but always in the same order, so id 4 still leads
    // to index 3, Para EQ.
    const auto action = PluginMenus::chooserActionFor (*chosen, sampleCatalogue().entries.size());
    ASSERT_EQ (action.kind, PluginMenus::ChooserAction::Kind::open);
    EXPECT_EQ (sampleCatalogue().entries[action.entryIndex].name, "Para EQ");
}

TEST (ChooserMenuWindow, DismissedMenuGivesZero)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";

    ScaledWindow window;
    auto chosen = std::make_shared<int> (-1);

    PluginMenus::buildChooserMenu (sampleCatalogue(), false, {}, &window.lnf)
        .showMenuAsync (window.lnf.makeMenuOptions (&window.field, false), [chosen] (int id) { *chosen = id; });
    auto* top = nextMenuWindow (window.lnf, nullptr);
    ASSERT_NE (top, nullptr);
    // With nothing hosted, only the two formats remain: the separator and the take-out item are
    // both gone.
    EXPECT_EQ (itemScreenHeights (*top), (std::vector<int> { 24, 24 }));

    top->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return *chosen != -1; }, 2000));
    // Because the number started at -1, a 0 proves that the callback was called for the dismissal,
    // not merely that nothing was chosen.
    EXPECT_EQ (*chosen, 0);
    EXPECT_EQ (PluginMenus::chooserActionFor (*chosen, 8).kind, PluginMenus::ChooserAction::Kind::nothing);
}

TEST (ChoiceMenuWindow, SecondPopupListsTheDescriptions)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";

    ScaledWindow window;
    auto chosen = std::make_shared<int> (-1);
    const auto descriptions = descriptionsNamed ({ "Pair Left", "Pair Right" });

    PluginMenus::buildChoiceMenu (descriptions, &window.lnf)
        .showMenuAsync (window.lnf.makeMenuOptions (&window.field, false), [chosen] (int id) { *chosen = id; });
    auto* popup = nextMenuWindow (window.lnf, nullptr);
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (itemScreenHeights (*popup), (std::vector<int> { 24, 24 }));
    EXPECT_TRUE (snapshot::writePng (snapshotOf (*popup), "choice-menu.png"));

    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // Nothing is selected when the popup opens: the first press selects Pair Left, and this one
    // moves on to Pair Right.
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return *chosen != -1; }, 2000));
    EXPECT_EQ (*chosen, 2);
    EXPECT_EQ (PluginMenus::choiceIndexFor (*chosen, descriptions.size()), 1);
}

TEST (SettingsMenuWindow, ShownOverItsBlurredBackdrop)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";

    ScaledWindow window;
    auto chosen = std::make_shared<int> (-1);

    // Passing true makes the look and feel take a picture of the window for the backdrop and put
    // the menu inside the window as its child.
    buildSettingsMenu (&window.lnf).showMenuAsync (window.lnf.makeMenuOptions (&window.field, true),
                                                   [chosen] (int id) { *chosen = id; });
    auto* menu = nextMenuWindow (window.lnf, nullptr);
    ASSERT_NE (menu, nullptr);

    // Inside the window, over the picture of it that was taken for the backdrop.
    EXPECT_EQ (menu->getParentComponent(), &window);
    EXPECT_FALSE (window.lnf.backdrop.isNull());
    EXPECT_EQ (itemScreenHeights (*menu), (std::vector<int> { 24 }));
    // The menu is a child of the window here, so a snapshot of the window shows the menu together
    // with what lies behind it.
    EXPECT_TRUE (snapshot::writePng (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), "settings-menu.png"));

    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return *chosen != -1; }, 2000));
    // The menu has one item, so a single press down selects it, and its own id must come back
    // through the callback.
    EXPECT_EQ (*chosen, shortcutsMenuItemId);
}

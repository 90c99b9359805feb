/*
 * Pins the theme's colours and fonts to literal values, so a change to the palette, a named colour
 * or the look and feel's colour table fails here until the expected number is changed too. The
 * checks go from source to use: first the raw colours, then the palette pointer held by each look
 * and feel, then the colours served by findColour, and finally the font. Colour values are
 * compared as eight-digit ARGB text, which makes a failure readable. No state passes between the
 * tests, since each builds the look and feel objects it needs.
 */
#include "lookandfeel/OrvaneLookAndFeel.h"
#include "lookandfeel/Theme.h"

#include <gtest/gtest.h>

using juce::Colour;

namespace
{
    // Pairs a colour read straight from the theme with its literal ARGB value; no look and feel is
    // involved.
    struct NamedColour
    {
        // Printed only on failure, to tell which row of the loop went wrong.
        const char* name;
        Colour actual;
        juce::uint32 expected;
    };

    // Holds an id instead of a colour, because the value has to be looked up through a look and
    // feel. The id is a plain int so that ids from the enums of different component classes fit in
    // one table.
    struct TableEntry
    {
        const char* name;
        int colourId;
        juce::uint32 expected;
    };

    // Padding keeps leading zeros, so fully transparent black reads "00000000" instead of "0" and
    // always lines up with the other values.
    juce::String hex (juce::uint32 argb)    { return juce::String::toHexString ((int) argb).paddedLeft ('0', 8); }
}

TEST (Theme, PaletteAndNamedColoursHaveTheirValues)
{
    // Equal values still get a row each: background and backgroundDeep are both 0xff050507 but are
    // separate members, so either could change alone.
    const NamedColour colours[] = {
        { "background",          themePalette.background,     0xff050507 },
        { "surface",             themePalette.surface,        0xff161617 },
        { "control",             themePalette.control,        0xff2f3038 },
        { "text",                themePalette.text,           0xffeeeff4 },
        { "textDim",             themePalette.textDim,        0xff888b99 },
        { "backgroundDeep",      themePalette.backgroundDeep, 0xff050507 },
        { "accentColour",        accentColour,                0xff161cfc },
        { "alertOutlineColour",  alertOutlineColour,          0xff474853 },
        { "fieldColour",         fieldColour,                 0xff0e0f14 },
        { "trackColour",         trackColour,                 0xff2e2f37 },
        { "buttonOutlineColour", buttonOutlineColour,         0xff8a8b95 },
        { "warningColour",       warningColour,               0xffe8a33a },
        { "menuColour",          menuColour,                  0xff28282c },
        { "glassMenuColour",     glassMenuColour,             0xff1f1f22 },
        { "menuHighlightColour", menuHighlightColour,         0xff0a64d8 },
        { "switchOnColour",      switchOnColour,              0xff30d158 },
    };

    for (const auto& c : colours)
    {
        // EXPECT rather than ASSERT lets the loop go on, so one run reports every wrong colour.
        EXPECT_EQ (hex (c.actual.getARGB()), hex (c.expected)) << c.name;
    }
}

TEST (Theme, LookAndFeelReadsTheOnePalette)
{
    orvane::LookAndFeel a, b;
    // Compares addresses, not contents: a look and feel holding its own copy of the palette would
    // fail even with identical colours.
    EXPECT_EQ (a.palette, &themePalette);
    EXPECT_EQ (b.palette, a.palette);
}

TEST (Theme, ColourTableReadsBackThroughTheLookAndFeel)
{
    using namespace juce;

    // The derived entries are written out as numbers, so an arithmetic slip in brighter or
    // withAlpha shows up here too.
    const TableEntry table[] = {
        { "ResizableWindow::backgroundColourId",      ResizableWindow::backgroundColourId,      0xff050507 },
        { "Label::textColourId",                      Label::textColourId,                      0xffeeeff4 },
        { "Label::backgroundColourId",                Label::backgroundColourId,                0x00000000 },
        { "Label::textWhenEditingColourId",           Label::textWhenEditingColourId,           0xffeeeff4 },
        { "Label::backgroundWhenEditingColourId",     Label::backgroundWhenEditingColourId,     0xff0e0f14 },
        { "Label::outlineWhenEditingColourId",        Label::outlineWhenEditingColourId,        0xff585cfc },
        { "TextEditor::textColourId",                 TextEditor::textColourId,                 0xffeeeff4 },
        { "TextEditor::backgroundColourId",           TextEditor::backgroundColourId,           0xff0e0f14 },
        { "TextEditor::outlineColourId",              TextEditor::outlineColourId,              0xff2f3038 },
        { "TextEditor::focusedOutlineColourId",       TextEditor::focusedOutlineColourId,       0xff585cfc },
        { "TextEditor::highlightColourId",            TextEditor::highlightColourId,            0x80161cfc },
        { "CaretComponent::caretColourId",            CaretComponent::caretColourId,            0xffeeeff4 },
        { "Slider::trackColourId",                    Slider::trackColourId,                    0xff161cfc },
        { "Slider::backgroundColourId",               Slider::backgroundColourId,               0xff2e2f37 },
        { "TextButton::buttonColourId",               TextButton::buttonColourId,               0xff2f3038 },
        { "TextButton::textColourOffId",              TextButton::textColourOffId,              0xffeeeff4 },
        { "TextButton::textColourOnId",               TextButton::textColourOnId,               0xffeeeff4 },
        { "ToggleButton::textColourId",               ToggleButton::textColourId,               0xffeeeff4 },
        { "ComboBox::textColourId",                   ComboBox::textColourId,                   0xffeeeff4 },
        { "ComboBox::backgroundColourId",             ComboBox::backgroundColourId,             0xff2f3038 },
        { "ComboBox::outlineColourId",                ComboBox::outlineColourId,                0x00000000 },
        { "PopupMenu::backgroundColourId",            PopupMenu::backgroundColourId,            0xe628282c },
        { "PopupMenu::textColourId",                  PopupMenu::textColourId,                  0xffeeeff4 },
        { "PopupMenu::headerTextColourId",            PopupMenu::headerTextColourId,            0xff888b99 },
        { "PopupMenu::highlightedBackgroundColourId", PopupMenu::highlightedBackgroundColourId, 0xff161cfc },
        { "PopupMenu::highlightedTextColourId",       PopupMenu::highlightedTextColourId,       0xffffffff },
        { "AlertWindow::backgroundColourId",          AlertWindow::backgroundColourId,          0xff161617 },
        { "AlertWindow::textColourId",                AlertWindow::textColourId,                0xffeeeff4 },
        { "AlertWindow::outlineColourId",             AlertWindow::outlineColourId,             0xff474853 },
    };
    // Adding or dropping a row stops compilation until this count is updated, so coverage cannot
    // shrink unnoticed.
    static_assert (std::size (table) == 29);

    orvane::LookAndFeel lnf;

    for (const auto& entry : table)
    {
        // The whole ARGB value counts, alpha included. The text highlight 0x80161cfc, for example,
        // is the accent 0xff161cfc at alpha 0x80, and the menu background 0xe628282c is menuColour
        // at alpha 0xe6.
        EXPECT_EQ (hex (lnf.findColour (entry.colourId).getARGB()), hex (entry.expected)) << entry.name;
    }

    // A component drawn with the look and feel finds the same colours.
    Label label;
    label.setLookAndFeel (&lnf);
    EXPECT_EQ (hex (label.findColour (Label::textColourId).getARGB()), hex (0xffeeeff4));
    // Detaches the label before the look and feel goes away, as JUCE expects no component to be
    // still using one when it is destroyed. The check above is non-fatal, so this runs even if it
    // fails.
    label.setLookAndFeel (nullptr);
}

// Guards against overriding too much: these ids must still give what a plain LookAndFeel_V4 gives,
// even where a sibling id such as Slider::trackColourId is themed.
TEST (Theme, OtherColourIdsKeepTheFrameworkScheme)
{
    using namespace juce;
    orvane::LookAndFeel lnf;
    LookAndFeel_V4 framework;

    // The casts give the list a single element type; without them the differing enum types would
    // prevent its deduction.
    for (auto id : { (int) ScrollBar::thumbColourId, (int) Slider::thumbColourId, (int) Slider::textBoxTextColourId,
                     (int) ComboBox::arrowColourId, (int) TextButton::buttonOnColourId, (int) ListBox::backgroundColourId,
                     (int) ToggleButton::tickColourId, (int) DocumentWindow::textColourId, (int) TooltipWindow::backgroundColourId })
        EXPECT_EQ (hex (lnf.findColour (id).getARGB()), hex (framework.findColour (id).getARGB())) << "colour id 0x" << String::toHexString (id);
}

// Checks only what the Font object was asked for. The typeface name is the requested one, so this
// passes even on a machine without Mulish.
TEST (Theme, MulishFontIsTheFamilyAtTheAskedHeightAndStyle)
{
    const auto plain = mulishFont (12.5f, juce::Font::plain);
    EXPECT_EQ (plain.getTypefaceName(), "Mulish");
    EXPECT_FLOAT_EQ (plain.getHeight(), 12.5f);
    EXPECT_FALSE (plain.isBold());

    const auto bold = mulishFont (26.0f, juce::Font::bold);
    EXPECT_EQ (bold.getTypefaceName(), "Mulish");
    EXPECT_FLOAT_EQ (bold.getHeight(), 26.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
}

// Resolves the font to a real typeface, where a missing family would be replaced by a fallback
// with another name.
TEST (Theme, MulishIsTheTypefaceActuallyUsedWhenInstalled)
{
    // The skip returns from the test at once, so a machine without the font reports it as skipped,
    // not failed.
    if (! juce::Font::findAllTypefaceNames().contains ("Mulish"))
        GTEST_SKIP() << "the Mulish typeface is not installed (see README)";

    EXPECT_EQ (mulishFont (13.0f).getTypefacePtr()->getName(), "Mulish");
    // The resolved style shows that the bold request reaches the family's Bold face.
    EXPECT_EQ (mulishFont (13.0f, juce::Font::bold).getTypefacePtr()->getStyle(), "Bold");
}

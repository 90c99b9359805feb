/*
 * Supplies the settings menu and an overlay that lists shortcut gestures in a box at the window's
 * centre. The box's position is worked out anew from the component's size and the number of rows
 * by boxBounds, which painting, the close area and mouse clicks all go through, so what is drawn
 * and what can be clicked stay together. A click on the cross or outside the box, or Escape, ends
 * in requestClose, which only calls onClose; the panel does not hide itself.
 */
#include "editor/ShortcutsPanel.h"

#include "lookandfeel/GlassPanel.h"
#include "lookandfeel/Theme.h"

namespace
{
    constexpr float boxWidth = 440.0f;
    constexpr float rowHeight = 26.0f;
    constexpr float firstRowOffset = 46.0f;   // from the box's top: room for the title
    constexpr float cornerSize = 12.0f;
}

std::vector<ShortcutEntry> shortcutRows()
{
    // The option sign U+2325 cannot be written as a plain literal.
    const auto optionSign = juce::String::fromUTF8 ("\xe2\x8c\xa5");

    return {
        { "Double click a value", "type it" },
        { "Double click a fader", "back to 0 dB" },
        { optionSign + " Option + click a fader", "back to 0 dB" },
        { "Click one headphone", "listen to Mid (or Side) alone" },
        { "Click the other one", "both on: listen to everything" },
        { "Hosted as", "one stereo instance, or two mono" },
        { "Interface shown", "Mid or Side instance (Dual mono)" },
        { "M/S off", "the plugin gets left and right" },
    };
}

juce::PopupMenu buildSettingsMenu (juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addItem (shortcutsMenuItemId, juce::String::fromUTF8 ("Shortcuts\xe2\x80\xa6"), true, false);
    return menu;
}

//==============================================================================
ShortcutsPanel::ShortcutsPanel (std::vector<ShortcutEntry> rows)
    : entries (std::move (rows))
{
    // Lets the panel take the keyboard focus, so that Escape reaches keyPressed.
    setWantsKeyboardFocus (true);
}

ShortcutsPanel::~ShortcutsPanel() = default;

juce::Rectangle<float> ShortcutsPanel::boxBounds() const
{
    // Centred and never clamped: in a window smaller than the box it reaches past the edges.
    const auto h = rowHeight * (float) entries.size() + 60.0f;
    // The 60 is the 46 above the first row plus 14 below the last. Eight rows give a height of
    // 268, which in a 1000 by 600 window puts the box at (280, 166).
    return { ((float) getWidth() - boxWidth) * 0.5f, ((float) getHeight() - h) * 0.5f, boxWidth, h };
}

juce::Rectangle<float> ShortcutsPanel::closeArea() const
{
    const auto box = boxBounds();
    return { box.getX() + 400.0f, box.getY() + 12.0f, 24.0f, 24.0f };
}

void ShortcutsPanel::requestClose()
{
    if (onClose)
        onClose();
}

void ShortcutsPanel::mouseDown (const juce::MouseEvent& e)
{
    // A click inside the box but off the cross does nothing.
    if (closeArea().contains (e.position))
        requestClose();
    else if (! boxBounds().contains (e.position))
        requestClose();
}

bool ShortcutsPanel::keyPressed (const juce::KeyPress& key)
{
    // Only these modifiers are tested, so other flags, such as a held mouse button, do not stop
    // Escape.
    constexpr int heldModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                | juce::ModifierKeys::altModifier;

    // Returning false leaves the key to be offered to other components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || (key.getModifiers().getRawFlags() & heldModifiers) != 0)
        return false;

    requestClose();
    return true;
}

void ShortcutsPanel::paint (juce::Graphics& g)
{
    const auto box = boxBounds();
    const auto x0 = box.getX(), y0 = box.getY();

    g.fillAll (juce::Colour (0x33000000));

    juce::Path outline;
    outline.addRoundedRectangle (box, cornerSize);

    // The shadows come first, so the backdrop and the glass are painted over the part of them that
    // falls inside the box.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 40, { 0, 18 }).drawForPath (g, outline);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x59), 6, { 0, 2 }).drawForPath (g, outline);

    if (backdrop.isValid())
    {
        // The reduced picture stretched back over the whole window lines up with it; only the
        // part inside the box shows.
        juce::Graphics::ScopedSaveState saved (g);
        // Undone when saved goes out of scope, so that the frame drawn later is not clipped.
        g.reduceClipRegion (outline);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (backdrop, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    drawGlassPanel (g, box, cornerSize, glassMenuColour, 0.72f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (box.expanded (0.5f), cornerSize + 0.5f, 0.5f);

    g.setColour (themePalette.text);
    g.setFont (mulishFont (14.0f, juce::Font::bold));
    g.drawText ("Shortcuts", (int) (x0 + 18.0f), (int) (y0 + 12.0f), 200, 24, juce::Justification::centredLeft, true);

    g.setColour (themePalette.textDim);
    // The cross is centred at (412, 24) in the box, the middle of closeArea, whose 24-unit square
    // is larger than the cross.
    g.drawLine (x0 + 408.0f, y0 + 20.0f, x0 + 416.0f, y0 + 28.0f, 1.4f);
    g.drawLine (x0 + 416.0f, y0 + 20.0f, x0 + 408.0f, y0 + 28.0f, 1.4f);

    const auto gestureFont = mulishFont (12.0f, juce::Font::bold);
    const auto descriptionFont = mulishFont (12.0f);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto y = y0 + firstRowOffset + rowHeight * (float) i;

        // The hairline tops every row, the first included; none follows the last.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillRect (juce::Rectangle<float> (x0 + 18.0f, y, 404.0f, 1.0f));

        g.setColour (themePalette.text);
        g.setFont (gestureFont);
        g.drawText (entries[i].gesture, (int) (x0 + 18.0f), (int) y, 190, 26, juce::Justification::centredLeft, true);

        g.setColour (shortcutDescriptionColour);
        g.setFont (descriptionFont);
        // Starts at 202 and ends at 422, where the hairline ends too, 18 short of the box's right
        // edge.
        g.drawText (entries[i].description, (int) (x0 + 202.0f), (int) y, 220, 26, juce::Justification::centredRight, true);
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One row of the shortcuts panel: a gesture or control of the window and what it does. */
struct ShortcutEntry
{
    juce::String gesture;
    juce::String description;
};

/** The eight rows the panel shows, in display order. */
std::vector<ShortcutEntry> shortcutRows();

/** The colour of the right-hand column of the panel. */
inline const juce::Colour shortcutDescriptionColour { 0xff9a9dab };

/** The settings menu's item that opens the panel. */
constexpr int shortcutsMenuItemId = 1;

/** The settings menu: the single item "Shortcuts…", drawn by the given look and feel (may be null). */
juce::PopupMenu buildSettingsMenu (juce::LookAndFeel* lookAndFeel);

//==============================================================================
/** An overlay over the whole window that dims it and shows, in a shadowed glass box over a
    blurred picture of the window, what each gesture does. It only asks to be closed, through
    onClose; whoever owns it removes and deletes it, later than the event that asked. */
class ShortcutsPanel : public juce::Component
{
public:
    explicit ShortcutsPanel (std::vector<ShortcutEntry> rows);
    ~ShortcutsPanel() override;

    /** A click on the close cross or outside the box asks to close; one inside the box does nothing. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Escape without shift, ctrl or alt asks to close and is used up; every other key travels on. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Called when the user dismisses the panel; may be empty. */
    std::function<void()> onClose;

    /** Blurred, reduced picture of the window, stretched behind the glass; null until set. */
    juce::Image backdrop;

    const std::vector<ShortcutEntry> entries;

private:
    juce::Rectangle<float> boxBounds() const;
    juce::Rectangle<float> closeArea() const;
    void requestClose();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutsPanel)
};

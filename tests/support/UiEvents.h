#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// User input delivered to components as the framework delivers it, without a display.
namespace testsupport
{
    /** A click on the button through the framework's own click path (toggling, listeners,
        onClick), waiting until it has been handled. */
    void click (juce::Button& button);

    /** A left-button mouse event at a point of the component, with extra modifier keys and the
        given number of clicks. */
    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys extraModifiers = {}, int numberOfClicks = 1);

    /** A left click at a point of a component on the display, delivered through its window's
        peer as the windowing system delivers one: press, then release. */
    void clickThroughPeer (juce::Component& component, juce::Point<float> position, juce::ModifierKeys extraModifiers = {});

    /** A key press delivered through the component's window to whatever holds the keyboard focus;
        returns whether some component used it. */
    bool pressKeyThroughPeer (juce::Component& component, const juce::KeyPress& key);

    /** Types text into an editable label as a user does: opens its editor, replaces the text and
        commits it the way a return key or a loss of focus does. */
    void typeInto (juce::Label& label, const juce::String& text);
}

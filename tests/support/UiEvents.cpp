/*
 * Feeds simulated user input to components in two ways. Clicking a button and typing into a label
 * go through the component's own methods, while the peer functions hand raw events to the window,
 * which finds the target itself. Only the button click runs the message loop, because its trigger
 * merely posts a message.
 */
#include "support/UiEvents.h"

#include "support/MessagePump.h"

namespace testsupport
{
    namespace
    {
        struct ClickWatcher : juce::Button::Listener
        {
            void buttonClicked (juce::Button*) override { clicked = true; }
            bool clicked = false;
        };
    }

    void click (juce::Button& button)
    {
        // The watcher lives in this stack frame, so it must be unregistered before returning, and
        // the button must outlive the wait. A disabled button never fires; the wait then ends at
        // its limit and the caller is not told.
        ClickWatcher watcher;
        button.addListener (&watcher);
        button.triggerClick();
        pumpUntil ([&] { return watcher.clicked; }, 2000);
        button.removeListener (&watcher);
    }

    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys extraModifiers, int numberOfClicks)
    {
        const auto mods = extraModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();

        // Press position and press time equal the event's own, so a handler sees no drag.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                                 numberOfClicks, false);
    }

    void typeInto (juce::Label& label, const juce::String& text)
    {
        label.showEditor();

        if (auto* editor = label.getCurrentTextEditor())
            editor->setText (text, false);

        // False keeps the editor's contents rather than discarding them, which commits the text to
        // the label.
        label.hideEditor (false);
    }

    void clickThroughPeer (juce::Component& component, juce::Point<float> position, juce::ModifierKeys extraModifiers)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr)
            return;

        // Goes through screen coordinates because the component may sit at any depth inside the
        // window.
        const auto inPeer = peer->globalToLocal (component.localPointToGlobal (position));
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const auto time = juce::Time::getMillisecondCounter();

        peer->handleMouseEvent (source, inPeer, extraModifiers.withFlags (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        // The release drops the button flags but keeps keys such as shift, and is stamped 10 ms
        // after the press.
        peer->handleMouseEvent (source, inPeer, extraModifiers.withoutMouseButtons(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 10);
    }

    bool pressKeyThroughPeer (juce::Component& component, const juce::KeyPress& key)
    {
        auto* peer = component.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }
}

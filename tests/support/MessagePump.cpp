/*
 * Runs the message loop by hand for a test: one loop checks a condition, dispatches single
 * messages and sleeps a millisecond when none was delivered; the timed pump is that loop with a
 * condition that never holds.
 */
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
    // The framework's Linux message loop step (the plug-in wrapper's own message thread uses it).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testsupport
{
    void pumpMessagesFor (int milliseconds)
    {
        pumpUntil ([] { return false; }, milliseconds);
    }

    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

        for (;;)
        {
            if (condition())
                return true;

            // The condition may have come true since the check above, so it gets a last one.
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return condition();

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
    }
}

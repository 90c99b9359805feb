#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** Holds the framework's message-thread lock for its lifetime when constructed on another
    thread; on the message thread (or with no message manager) it does nothing.

    Hosted VST3 instances take this lock inside several of their calls, so a thread that holds
    one of our spin locks must never make those calls while the message thread could be waiting
    for the same spin lock. Taking this lock first, before any spin lock, keeps the order the
    same on every thread. */
class ScopedMessageThreadLock
{
public:
    ScopedMessageThreadLock()
    {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            if (! mm->isThisTheMessageThread())
                lock = std::make_unique<juce::MessageManagerLock>();
    }

private:
    std::unique_ptr<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedMessageThreadLock)
};

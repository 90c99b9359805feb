#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** Decides whether a call from a host thread must hold the framework's message-thread lock.

    While the processor hosts a plug-in (from the start of a load until the plug-in is taken out)
    the message thread creates, prepares, exchanges and deletes hosted instances, and host calls
    that reach them or the state they are made from (preparation, release, saving) must hold the
    message-thread lock. With nothing hosted they need not wait for a busy message thread at all.

    The two sides meet without a lock: a host call first announces itself, then looks whether the
    message thread holds the gate; the message thread first holds the gate, then waits for the
    calls already announced to finish. So either the call sees the gate held and takes the lock,
    or the message thread sees the call and waits for it. */
class HostCallGate
{
public:
    //==============================================================================
    // Message thread

    /** From now until the plug-in is taken out, host calls take the message-thread lock. */
    void holdWhileHosting()
    {
        if (! hosting)
        {
            hosting = true;
            hold();
        }
    }

    /** Nothing is hosted any more, nor being loaded. */
    void endHosting()
    {
        if (hosting)
        {
            hosting = false;
            release();
        }
    }

    /** Holds the gate for the lifetime of the object: for a change on the message thread to what
        unlocked host calls read. */
    struct ScopedHold
    {
        explicit ScopedHold (HostCallGate& g) : gate (g) { gate.hold(); }
        ~ScopedHold() { gate.release(); }

        HostCallGate& gate;
        JUCE_DECLARE_NON_COPYABLE (ScopedHold)
    };

    //==============================================================================
    // Host threads

    /** For the duration of a host call: holds the message-thread lock unless the gate is open and
        isReachable (called inside the announced call) says no hosted instance can be reached. On
        the message thread itself it does nothing. */
    class ScopedHostCall
    {
    public:
        template <typename IsReachable>
        ScopedHostCall (HostCallGate& g, IsReachable&& isReachable) : gate (g)
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();

            if (mm == nullptr || mm->isThisTheMessageThread())
                return;

            if (gate.tryEnter())
            {
                if (! isReachable())
                {
                    entered = true;
                    return;
                }

                gate.leave();
            }

            lock = std::make_unique<juce::MessageManagerLock>();
        }

        ~ScopedHostCall()
        {
            if (entered)
                gate.leave();
        }

    private:
        HostCallGate& gate;
        bool entered = false;
        std::unique_ptr<juce::MessageManagerLock> lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedHostCall)
    };

private:
    void hold()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (holds++ == 0)
        {
            held = true;

            while (unlockedCalls.load() > 0)
                juce::Thread::yield();
        }
    }

    void release()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (--holds == 0)
            held = false;
    }

    bool tryEnter() noexcept
    {
        ++unlockedCalls;

        if (! held.load())
            return true;

        --unlockedCalls;
        return false;
    }

    void leave() noexcept { --unlockedCalls; }

    std::atomic<int> unlockedCalls { 0 };
    std::atomic<bool> held { false };
    int holds = 0;          // message thread only
    bool hosting = false;   // message thread only
};

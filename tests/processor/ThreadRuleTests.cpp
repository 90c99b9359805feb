// Built only where the thread checks are on (Debug and sanitizer builds).
#include "processor/ThreadRules.h"
#include "processor/VantrelProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    std::atomic<int> wrongThreadCalls { 0 };
    std::atomic<const char*> lastWrongThreadFunction { nullptr };

    void recordWrongThread (const char* function)
    {
        lastWrongThreadFunction = function;
        ++wrongThreadCalls;
    }

    /** Records wrong-thread reports instead of asserting, for its lifetime. */
    struct RecordedWrongThreads
    {
        RecordedWrongThreads()
        {
            wrongThreadCalls = 0;
            lastWrongThreadFunction = nullptr;
            previous = threadrules::setWrongThreadHandler (&recordWrongThread);
        }

        ~RecordedWrongThreads() { threadrules::setWrongThreadHandler (previous); }

        threadrules::WrongThreadHandler previous = nullptr;
    };
}

TEST (ThreadRules, AModeSwitchFromAnotherThreadTripsTheMessageThreadCheck)
{
    static_assert (VANTREL_CHECK_THREADS, "this program is built only with the thread checks on");

    VantrelProcessor processor;
    const RecordedWrongThreads recorded;

    processor.setMode (DualMono);
    EXPECT_EQ (wrongThreadCalls.load(), 0) << "the message thread is the right one";

    // In a Debug build the framework's own message-thread assertion inside the call logs as well.
    std::thread other ([&] { processor.setMode (Stereo); });
    other.join();

    EXPECT_EQ (wrongThreadCalls.load(), 1);
    ASSERT_NE (lastWrongThreadFunction.load(), nullptr);
    EXPECT_STREQ (lastWrongThreadFunction.load(), "setMode");
}

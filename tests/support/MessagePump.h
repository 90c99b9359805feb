#pragma once

#include <functional>

namespace testsupport
{
    /** Delivers pending messages on the calling (message) thread for the given time. */
    void pumpMessagesFor (int milliseconds);

    /** Delivers messages until the condition holds or the time runs out; returns the condition. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
}

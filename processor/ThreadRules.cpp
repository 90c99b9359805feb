/*
 * Reports calls made off the message thread through one replaceable handler shared by all threads.
 */
#include "processor/ThreadRules.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace threadrules
{
    namespace
    {
        std::atomic<WrongThreadHandler> handler { &reportWrongThread };
    }

    void reportWrongThread (const char* function)
    {
        std::fprintf (stderr, "%s must run on the message thread\n", function);
       #if JUCE_DEBUG
        jassertfalse;
       #else
        std::abort();
       #endif
    }

    WrongThreadHandler setWrongThreadHandler (WrongThreadHandler newHandler) noexcept
    {
        // Null becomes the default here, so checkMessageThread can call the stored pointer
        // untested.
        return handler.exchange (newHandler != nullptr ? newHandler : &reportWrongThread);
    }

    void checkMessageThread (const char* function)
    {
        // Also false when no MessageManager exists yet, so the handler runs then too.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            handler.load() (function);
    }
}

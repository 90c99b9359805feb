#pragma once

/** Which thread the processor's functions run on.

    Functions that may only run on the message thread (loading, the instance exchange, mode
    switch, unload, restore, name updates, asynchronous and timer callbacks) begin with
    VANTREL_ASSERT_MESSAGE_THREAD. Debug and sanitizer builds check it (VANTREL_CHECK_THREADS,
    set by the build); in release builds it costs nothing. Functions of the audio thread are
    marked VANTREL_AUDIO_THREAD: they allocate nothing, do no I/O and wait on no lock that another
    thread holds across hosted code. */

#ifndef VANTREL_CHECK_THREADS
 #define VANTREL_CHECK_THREADS 0
#endif

namespace threadrules
{
    /** Called with the function's name when a message-thread-only function runs on another thread. */
    using WrongThreadHandler = void (*) (const char* function);

    /** The default handler: in debug builds a framework assertion, in the sanitizer builds (whose
        framework assertions are off) a message on stderr and an abort, as a sanitizer finding. */
    void reportWrongThread (const char* function);

    /** Replaces the handler (null restores the default) and returns the one it replaced. */
    WrongThreadHandler setWrongThreadHandler (WrongThreadHandler handler) noexcept;

    /** Calls the handler unless this is the message thread. */
    void checkMessageThread (const char* function);
}

#if VANTREL_CHECK_THREADS
 #define VANTREL_ASSERT_MESSAGE_THREAD() ::threadrules::checkMessageThread (__func__)
#else
 #define VANTREL_ASSERT_MESSAGE_THREAD() ((void) 0)
#endif

/** Marks a function that runs on the audio thread. */
#define VANTREL_AUDIO_THREAD

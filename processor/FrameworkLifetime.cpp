#include "processor/FrameworkLifetime.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 // The wrapper's message thread (declared in a header of the plug-in client) needs the X11 part
 // of the framework.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

 #include <atomic>
 #include <dlfcn.h>

namespace
{
    std::atomic<bool> hostedModuleOpened { false };

    // The framework left running as the process ends (kept reachable: it is not a leak).
    juce::ScopedJuceInitialiser_GUI* leftRunning = nullptr;

    /** One more user of the framework and of the wrapper's message thread, not given up before
        the process exits. The message thread must be held as well: when the wrapper's last
        reference to it goes, it stops the message manager's dispatch for good, and a framework
        kept alive without it could post no message again. */
    struct FrameworkKeeper
    {
        FrameworkKeeper()
        {
            // The framework's threads keep running after the host has closed this module: the
            // module must stay mapped.
            Dl_info info {};

            if (dladdr (reinterpret_cast<void*> (&keepFrameworkUntilProcessEnds), &info) != 0 && info.dli_fname != nullptr)
                dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }

        // As the process exits, before the framework's own static objects go, the message
        // thread is stopped, so that it does not run on into them. The framework is shut down as
        // well unless a hosted module was opened: the shutdown would end that module, whose own
        // static objects may already have gone by now (they go in the reverse order of their
        // making, and a module opened later goes first).
        ~FrameworkKeeper()
        {
            if (juce::Thread::getCurrentThread() == static_cast<juce::Thread*> (&messageThread->get()))
            {
                messageThread.release(); // a thread cannot stop itself: left as it is
                leftRunning = framework.release();
                return;
            }

            messageThread.reset();

            if (hostedModuleOpened.load())
                leftRunning = framework.release(); // left to the process's end, with the modules it opened
            else
                framework.reset();
        }

        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> messageThread
            = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
    };
}

void keepFrameworkUntilProcessEnds()
{
    static FrameworkKeeper keeper;
}

void noteHostedModuleOpened()
{
    hostedModuleOpened = true;
}

#else

#include <juce_events/juce_events.h>

void keepFrameworkUntilProcessEnds()
{
    // Other platforms keep the framework's default; only the Linux build is made and tested.
}

void noteHostedModuleOpened() {}

#endif

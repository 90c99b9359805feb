// VNT_BENCH_HOSTED loads the named plug-in once at start, in the Audio Unit format, with the mode
// that VNT_BENCH_MODE gives; no Audio Unit format is registered, so the load ends with the
// framework's status text for a plug-in without a compatible format.
#include "processor/VantrelProcessor.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using testsupport::ProcessorAccess;

namespace
{
    /** Sets (or, given null, unsets) an environment variable for its lifetime. */
    struct ScopedEnvironment
    {
        ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
        {
            if (value != nullptr)
                setenv (name, value, 1);
            else
                unsetenv (name);
        }

        ~ScopedEnvironment() { unsetenv (name); }

        const char* name;
    };
}

TEST (DeveloperSwitch, LoadsTheNamedPluginOnceWithTheModeItGives)
{
    struct Case
    {
        const char* hosted;
        const char* modeSwitch;
        HostingMode mode;
    };

    const Case cases[] = {
        { "Bench Plugin", nullptr, Stereo },
        { "Bench Plugin", "dual",  DualMono },
        { "Bench Plugin", "Dual",  Stereo },
        { "Bench Plugin", "dual ", Stereo },
        { "Bench Plugin", "",      Stereo },
        { "",             "dual",  DualMono },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.hosted + "\", mode " + (c.modeSwitch != nullptr ? c.modeSwitch : "unset"));
        const ScopedEnvironment hosted ("VNT_BENCH_HOSTED", c.hosted);
        const ScopedEnvironment modeSwitch ("VNT_BENCH_MODE", c.modeSwitch);

        VantrelProcessor processor;
        EXPECT_EQ (processor.mode, c.mode);
        EXPECT_EQ (processor.getStatusText(), "") << "the load is posted, not run in the constructor";

        const auto expected = juce::String (c.hosted) + " No compatible plug-in format exists for this plug-in";
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return processor.getStatusText() == expected; }))
            << "status: " << processor.getStatusText();

        EXPECT_EQ (processor.mode, c.mode);
        EXPECT_TRUE (processor.pluginSet);
        EXPECT_FALSE (ProcessorAccess::loading (processor));
        EXPECT_EQ (processor.slotCount, 0);
        EXPECT_EQ (processor.getHostedPluginName(), c.hosted);
        EXPECT_EQ (ProcessorAccess::currentDescription (processor).pluginFormatName, "AudioUnit");
        EXPECT_EQ (ProcessorAccess::currentDescription (processor).fileOrIdentifier, c.hosted);
        EXPECT_EQ (ProcessorAccess::loadGeneration (processor), 1) << "loaded exactly once";
    }
}

TEST (DeveloperSwitch, WithoutTheVariableNothingIsLoaded)
{
    const ScopedEnvironment hosted ("VNT_BENCH_HOSTED", nullptr);
    const ScopedEnvironment modeSwitch ("VNT_BENCH_MODE", "dual");

    VantrelProcessor processor;
    testsupport::pumpMessagesFor (200);

    EXPECT_EQ (processor.mode, Stereo);
    EXPECT_FALSE (processor.pluginSet);
    EXPECT_EQ (ProcessorAccess::loadGeneration (processor), 0);
    EXPECT_EQ (processor.getStatusText(), "");
}

// The posted load of a processor deleted before the message thread ran it does nothing (run
// under AddressSanitizer, it would also show a use of the freed processor).
TEST (DeveloperSwitch, ProcessorDeletedBeforeThePostedLoadRunsLoadsNothing)
{
    const ScopedEnvironment hosted ("VNT_BENCH_HOSTED", "Bench Plugin");
    const ScopedEnvironment modeSwitch ("VNT_BENCH_MODE", nullptr);

    for (int i = 0; i < 8; ++i)
        std::make_unique<VantrelProcessor>().reset();

    // Processors made after the switch was cleared load nothing, whatever the old posts do.
    unsetenv ("VNT_BENCH_HOSTED");
    VantrelProcessor survivor;
    testsupport::pumpMessagesFor (300);

    EXPECT_FALSE (survivor.pluginSet);
    EXPECT_EQ (ProcessorAccess::loadGeneration (survivor), 0);
    EXPECT_EQ (survivor.getStatusText(), "");
}

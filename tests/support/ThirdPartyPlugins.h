#pragma once

#include <juce_core/juce_core.h>

// Real third-party VST3 plug-ins for tests: Debian's zam-plugins package, which scripts/build.sh
// downloads into the build folder. It is never installed; each test program unpacks it once into
// a temporary folder of its own, removed when the program ends.
namespace testsupport
{
    /** The zam-plugins bundle used as a real stereo effect (stereo in and out only). */
    extern const char* const stereoZamPlugin;

    /** The downloaded package file, or a nonexistent file when it has not been downloaded. */
    juce::File zamPluginsPackage();

    /** The bundle "<name>.vst3" from the unpacked package, or an empty path when the package is
        missing, cannot be unpacked or holds no such bundle. */
    juce::File unpackedZamBundle (const juce::String& name = stereoZamPlugin);

    /** Why unpackedZamBundle gave no bundle, for a test's skip message. */
    juce::String zamPluginsUnavailableReason();
}

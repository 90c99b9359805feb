#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Debian's Ardour 7 run headless from a test: its VST3 scanner and its Lua session tool on the
// dummy backend, in a private folder of its own (home, configuration, plug-in cache, VST3 folder,
// sessions, exports) that is removed again afterwards. The user's own Ardour settings, plug-in
// cache and ~/.vst3 are never read or written.
namespace daw
{
    /** One result line of the session script: the fields after "VANTREL". */
    using ScriptLine = juce::StringArray;

    class ArdourHost
    {
    public:
        /** Empty when Ardour's Lua tool and VST3 scanner are installed, else why not. */
        static juce::String whyNotInstalled();

        ArdourHost();
        ~ArdourHost();

        /** False when the private folder could not be made. */
        bool isReady() const { return root != juce::File(); }

        /** Copies a VST3 bundle into the private VST3 folder and runs Ardour's scanner on the copy.
            The copy's files get a whole-second modification time in the past: Ardour ignores a
            cache entry older than its module, and compares the cache's whole-second time with it.
            Returns the installed bundle, or an empty path with the scanner's output in error. */
        juce::File installBundle (const juce::File& bundle, juce::String& error);

        /** The class ID that Ardour's scanner found in an installed bundle (32 hex digits). */
        juce::String classIdOf (const juce::File& installedBundle) const;

        /** Runs the session script with a command and its arguments on a session of this host;
            returns its result lines, or false with the whole output when it did not finish. */
        bool runScript (const juce::String& command, const juce::String& sessionName,
                        const juce::StringArray& arguments, std::vector<ScriptLine>& lines,
                        juce::String& output);

        juce::File sessionFolder (const juce::String& sessionName) const;
        juce::File exportedFile (const juce::String& name) const;

    private:
        juce::StringArray environment() const;

        juce::File root, home, vst3Folder, sessions, exports;
        juce::StringPairArray scannedClassIds;

        JUCE_DECLARE_NON_COPYABLE (ArdourHost)
    };
}

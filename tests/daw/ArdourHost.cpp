/*
 * Drives Ardour's command-line tools as child processes and turns their text output into results a
 * test can check. The constructor lays out a temporary folder tree, and environment() points each
 * child at it, so the scanner and the session script share the same settings and plug-in folder.
 * Both go through runToEnd(), which returns the merged output together with success or failure. A
 * caller checks isReady() first, then installs bundles, then runs scripts; classIdOf() only knows
 * bundles that installBundle() has already scanned.
 */
#include "daw/ArdourHost.h"

#include <cstdlib>
#include <string>

namespace daw
{
    namespace
    {
        const juce::File luaTool { "/usr/bin/ardour7-lua" };
        const juce::File libraryFolder { "/usr/lib/ardour7" };
        // Built from libraryFolder, so it must stay below it: objects in one source file are
        // initialised in the order they are defined.
        const juce::File scanner = libraryFolder.getChildFile ("ardour-vst3-scanner");

        constexpr int scriptTimeoutMs = 240000;

        // The export format every test exports with: Ardour's own 32-bit float WAV format at the
        // session's rate, without normalising, dither or silence trimming.
        const char* const exportPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="5d0b51e6-4c4e-4c39-9d55-1a8c1f3e7a01" name="Float WAV for tests">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
)";

        /** Runs a program to its end (or kills it after the timeout); false unless it exited with 0. */
        bool runToEnd (const juce::StringArray& command, juce::String& output, int timeoutMs)
        {
            juce::ChildProcess process;

            // Both streams go into one text, so a failure report also holds what the tool wrote to
            // stderr. The commands built here start with "env", so a missing tool shows up as a
            // non-zero exit of env and not as a failed start.
            if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                output = "cannot start " + command[0];
                return false;
            }

            juce::MemoryOutputStream collected;
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            char buffer[4096];

            for (;;)
            {
                const int n = process.readProcessOutput (buffer, sizeof (buffer));

                if (n > 0)
                {
                    // Kept as raw bytes until the end: a UTF-8 character split between two reads
                    // would be garbled if each chunk were converted by itself.
                    collected.write (buffer, (size_t) n);
                    continue;
                }

                if (! process.isRunning())
                    break;

                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    process.kill();
                    output = collected.toString() + "\n(killed after " + juce::String (timeoutMs / 1000) + " s)";
                    return false;
                }

                juce::Thread::sleep (20);
            }

            output = collected.toString();
            return process.getExitCode() == 0;
        }
    }

    juce::String ArdourHost::whyNotInstalled()
    {
        if (! luaTool.existsAsFile() || ! scanner.existsAsFile())
            return "Ardour 7 is not installed (Debian's package \"ardour\", which scripts/build.sh installs, "
                   "provides " + luaTool.getFullPathName() + " and " + scanner.getFullPathName() + ")";

        return {};
    }

    ArdourHost::ArdourHost()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vantrel-ardour-XXXXXX").getFullPathName().toStdString();

        // mkdtemp replaces the X characters inside pattern itself, so the string holds the real
        // path afterwards. On failure root stays empty, which isReady() reports.
        if (mkdtemp (pattern.data()) == nullptr)
            return;

        root = juce::File (juce::String (pattern));
        home = root.getChildFile ("home");
        vst3Folder = root.getChildFile ("vst3");
        sessions = root.getChildFile ("sessions");
        exports = root.getChildFile ("exports");

        for (auto folder : { home, vst3Folder, sessions, exports })
            folder.createDirectory();

        // Has to lie below the XDG_CONFIG_HOME that environment() sets.
        const auto presetFile = home.getChildFile (".config/ardour7/export/test-float-wav.preset");
        presetFile.getParentDirectory().createDirectory();

        // Without the preset no export would have the expected format, so the host then counts as
        // not ready.
        if (! presetFile.replaceWithText (exportPreset))
            root = juce::File();
    }

    ArdourHost::~ArdourHost()
    {
        // The variable only has to exist, whatever its value, for the folder to be kept for
        // inspection.
        if (root != juce::File() && std::getenv ("VANTREL_KEEP_ARDOUR_FOLDER") == nullptr)
            root.deleteRecursively();
    }

    juce::StringArray ArdourHost::environment() const
    {
        // A command prefix: env sets these variables on top of the inherited ones and runs
        // whatever the caller appends, so the program has to come directly after this list.
        return { "env",
                 "HOME=" + home.getFullPathName(),
                 "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                 "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                 "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                 "VST3_PATH=" + vst3Folder.getFullPathName(),
                 "LD_LIBRARY_PATH=" + libraryFolder.getFullPathName() };
    }

    juce::File ArdourHost::installBundle (const juce::File& bundle, juce::String& error)
    {
        const auto target = vst3Folder.getChildFile (bundle.getFileName());
        // Removes an earlier copy of the same name, so files that the new bundle lacks do not
        // linger.
        target.deleteRecursively();

        if (! bundle.isDirectory() || ! bundle.copyDirectoryTo (target))
        {
            error = "cannot copy " + bundle.getFullPathName();
            return {};
        }

        // The integer division drops the milliseconds: 1700000123456 becomes 1700000123 s, less 60
        // is 1700000063 s, which gives 1700000063000 ms.
        const auto past = juce::Time ((juce::Time::currentTimeMillis() / 1000 - 60) * 1000);

        for (const auto& entry : juce::RangedDirectoryIterator (target, true, "*", juce::File::findFilesAndDirectories))
            entry.getFile().setLastModificationTime (past);

        // The iterator visits only what is inside the bundle, so its top folder is set separately.
        // All times must be set before the scan writes its cache entry.
        target.setLastModificationTime (past);

        auto command = environment();
        command.addArray ({ scanner.getFullPathName(), "--verbose", "--force", target.getFullPathName() });

        juce::String output;

        // An exit code of 0 is not enough: the output must also name a plug-in that was found.
        if (! runToEnd (command, output, scriptTimeoutMs) || ! output.contains ("Found Plugin"))
        {
            error = "Ardour's VST3 scanner failed on " + target.getFullPathName() + ":\n" + output;
            return {};
        }

        // The scanner prints the cache entry it writes: <VST3Info uid="..." ...>.
        scannedClassIds.set (target.getFullPathName(),
                             output.fromFirstOccurrenceOf ("<VST3Info uid=\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
        // The ID is stored under the path of the copy. If the scanner printed no such entry, it is
        // empty although the installation succeeds.
        return target;
    }

    juce::String ArdourHost::classIdOf (const juce::File& installedBundle) const
    {
        // Takes the path installBundle() returned, not the source bundle; an unknown path gives an
        // empty string.
        return scannedClassIds[installedBundle.getFullPathName()];
    }

    bool ArdourHost::runScript (const juce::String& command, const juce::String& sessionName,
                                const juce::StringArray& arguments, std::vector<ScriptLine>& lines,
                                juce::String& output)
    {
        auto commandLine = environment();
        // The script receives its arguments by position: command, session folder, session name,
        // export folder, then the caller's own.
        commandLine.addArray ({ luaTool.getFullPathName(), VANTREL_DAW_SCRIPT, command,
                                sessionFolder (sessionName).getFullPathName(), sessionName,
                                exports.getFullPathName() });
        commandLine.addArray (arguments);

        // Not returned at once on failure, so the result lines printed before it are still
        // collected.
        const bool exited = runToEnd (commandLine, output, scriptTimeoutMs);

        lines.clear();
        bool done = false;

        for (const auto& line : juce::StringArray::fromLines (output))
        {
            // Ardour's own messages arrive in the same output; the prefix tells result lines from
            // them.
            if (! line.startsWith ("VANTREL\t"))
                continue;

            // Drops the prefix, so "VANTREL", "exported", "defaults" separated by tabs becomes the
            // fields "exported" and "defaults".
            auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("\t", false, false), "\t", {});

            // A reported error fails the run whatever the exit code; lines then holds only the
            // results before it.
            if (fields[0] == "error")
                return false;

            // Read before the move below, which leaves fields without its contents.
            done = done || fields[0] == "done";
            lines.push_back (std::move (fields));
        }

        // Both are needed: a script that stops early but exits with 0 never prints "done".
        return exited && done;
    }

    juce::File ArdourHost::sessionFolder (const juce::String& sessionName) const
    {
        return sessions.getChildFile (sessionName);
    }

    juce::File ArdourHost::exportedFile (const juce::String& name) const
    {
        // Only builds the path, "defaults" giving defaults.wav, without checking that the export
        // exists.
        return exports.getChildFile (name + ".wav");
    }
}

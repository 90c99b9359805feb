/*
 * Finds a downloaded Debian package, unpacks it at most once per process and looks up VST3 bundles
 * in the result. The first call that needs the folder does the unpacking, and later calls share
 * its outcome, failure included. An empty File marks a failed step, and the reason function goes
 * through the same steps in order to name the one that failed.
 */
#include "support/ThirdPartyPlugins.h"

#include <cstdlib>
#include <string>

namespace testsupport
{
    const char* const stereoZamPlugin = "ZaMaximX2";

    namespace
    {
        /** Unpacks the package into a new temporary folder, removed again on destruction. */
        struct UnpackedPackage
        {
            explicit UnpackedPackage (const juce::File& package)
            {
                if (! package.existsAsFile())
                    return;

                // mkdtemp creates the folder atomically: test programs run in parallel.
                auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("vantrel-zam-plugins-XXXXXX").getFullPathName().toStdString();

                // mkdtemp replaces the X characters in place, so pattern names the real folder
                // only after this call.
                if (mkdtemp (pattern.data()) == nullptr)
                    return;

                const juce::File target { juce::String (pattern) };

                juce::ChildProcess dpkg;

                const juce::StringArray command { "dpkg", "-x", package.getFullPathName(), target.getFullPathName() };

                // The folder is recorded only after dpkg has ended with exit code 0 within two
                // minutes. Otherwise the partial folder is deleted here, since the destructor
                // would not know of it.
                if (dpkg.start (command, 0)
                    && dpkg.waitForProcessToFinish (120000)
                    && dpkg.getExitCode() == 0)
                    folder = target;
                else
                    target.deleteRecursively();
            }

            ~UnpackedPackage()
            {
                if (folder != juce::File())
                    folder.deleteRecursively();
            }

            juce::File folder;

            JUCE_DECLARE_NON_COPYABLE (UnpackedPackage)
        };

        const juce::File& unpackedFolder()
        {
            // The static is built on the first call, even if threads race for it, and destroyed at
            // normal program exit, which removes the folder.
            static const UnpackedPackage unpacked { zamPluginsPackage() };
            return unpacked.folder;
        }
    }

    juce::File zamPluginsPackage()
    {
        auto packages = juce::File (VANTREL_THIRD_PARTY_DIR)
                            .findChildFiles (juce::File::findFiles, false, "zam-plugins_*.deb");

        if (packages.isEmpty())
            return juce::File (VANTREL_THIRD_PARTY_DIR).getChildFile ("zam-plugins.deb");

        // Sorting makes the choice among several packages independent of the directory's listing
        // order.
        packages.sort();
        return packages.getLast();
    }

    juce::File unpackedZamBundle (const juce::String& name)
    {
        const auto& folder = unpackedFolder();

        if (folder == juce::File())
            return {};

        const auto bundle = folder.getChildFile ("usr/lib/vst3").getChildFile (name + ".vst3");
        return bundle.isDirectory() ? bundle : juce::File();
    }

    juce::String zamPluginsUnavailableReason()
    {
        if (! zamPluginsPackage().existsAsFile())
            return "Debian's zam-plugins package is not in " + juce::String (VANTREL_THIRD_PARTY_DIR)
                 + " (scripts/build.sh downloads it with apt-get download)";

        // The package check has to come first, because a missing package leaves this folder empty
        // too.
        if (unpackedFolder() == juce::File())
            return "dpkg -x could not unpack " + zamPluginsPackage().getFullPathName();

        return "the unpacked zam-plugins package holds no such VST3 bundle";
    }
}

#pragma once

#include "support/ScopedEnvironment.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace testsupport
{
    /** A fresh, empty application-data folder for the whole test program, so that what the
        plug-in writes there (the categories file of every plug-in a window showed) never reaches
        the user's own. Removed with everything in it at the end. */
    class PrivateConfigFolder
    {
    public:
        PrivateConfigFolder() : folder (makeFolder()), variable ("XDG_CONFIG_HOME", folder.getFullPathName().toStdString()) {}

        ~PrivateConfigFolder() { folder.deleteRecursively(); }

    private:
        static juce::File makeFolder()
        {
            auto made = juce::File::createTempFile ("vantrel-config");
            made.createDirectory();
            return made;
        }

        juce::File folder;
        ScopedEnvironment variable;
    };
}

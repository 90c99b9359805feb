/*
 * Writes an image as a PNG into a folder fixed at build time and returns a gtest result, so the
 * caller's assertion shows the path that failed.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Pictures of the panel and menus for people to look at, written under the build folder.
namespace snapshot
{
    inline ::testing::AssertionResult writePng (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (VANTREL_SNAPSHOT_DIR);

        if (! folder.createDirectory())
            return ::testing::AssertionFailure() << "cannot create " << folder.getFullPathName();

        // FileOutputStream starts at the end of an existing file, so without this the new PNG
        // would follow the old one's bytes.
        const auto file = folder.getChildFile (name);
        file.deleteFile();

        {
            // Leaving this scope flushes and closes the stream before success is reported.
            juce::FileOutputStream out (file);
            if (image.isNull() || ! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
                return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
        }

        std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        return ::testing::AssertionSuccess();
    }
}

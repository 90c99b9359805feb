// Pictures of the whole window for people to look at, written as PNG files into the build
// folder; the checks only make sure they were written. Text is set in Mulish when it is
// installed. A hosted VST3 editor draws into a window of its own, so in these pictures it is the
// black area its frame paints.
#include "support/EditorFixture.h"
#include "support/FixturePlugins.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#ifndef VANTREL_SNAPSHOT_DIR
 #error "VANTREL_SNAPSHOT_DIR names the folder for the pictures"
#endif

namespace
{
    class EditorSnapshot : public testsupport::EditorTest
    {
    protected:
        void snapshot (const juce::String& name)
        {
            testsupport::pumpMessagesFor (20);
            const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

            const auto folder = juce::File (VANTREL_SNAPSHOT_DIR);
            ASSERT_TRUE (folder.createDirectory());
            const auto file = folder.getChildFile (name + ".png");
            file.deleteFile();

            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
            out.flush();
            EXPECT_GT (file.getSize(), 1000) << file.getFullPathName();
        }

        void load (const char* personality, HostingMode mode)
        {
            processor.loadPlugin (testsupport::fixtureDescription (personality), mode, {}, {}, true);
        }
    };
}

TEST_F (EditorSnapshot, NothingHosted)
{
    open();
    snapshot ("window-empty");
}

TEST_F (EditorSnapshot, StereoWithFixture)
{
    load ("Editor", Stereo);
    open();
    snapshot ("window-stereo-fixture");
}

TEST_F (EditorSnapshot, DualMonoWithFixture)
{
    load ("Editor", DualMono);
    testsupport::setOwnParameter (processor, "listen", 1.0f);
    open();
    snapshot ("window-dual-mono-fixture");
}

TEST_F (EditorSnapshot, MidSideOff)
{
    testsupport::setOwnParameter (processor, "ms", 0.0f);
    open();
    snapshot ("window-ms-off");
}

TEST_F (EditorSnapshot, BypassOn)
{
    testsupport::setOwnParameter (processor, "bypass", 1.0f);
    testsupport::setOwnParameter (processor, "in_mid", -12.0f);
    testsupport::setOwnParameter (processor, "out_side", 6.5f);
    open();
    snapshot ("window-bypass-on");
}

TEST_F (EditorSnapshot, FailureStatus)
{
    load ("Garbage", Stereo);
    open();
    snapshot ("window-load-failed");
}

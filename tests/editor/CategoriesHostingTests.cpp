// The categories store end to end: real plug-ins hosted through the processor and shown in its
// window record what they report, and the next catalogue files them so. And the window's
// developer switch that writes the catalogue's listing.
#include "editor/CategoriesStore.h"
#include "editor/PluginCatalogue.h"
#include "editor/PluginCategories.h"
#include "editor/VantrelEditor.h"
#include "processor/VantrelProcessor.h"
#include "support/CatalogueTree.h"
#include "support/FixturePlugins.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"
#include "support/ScopedEnvironment.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::ProcessorAccess;

namespace
{
    // A stereo effect whose name suggests no category, so only what it reports can file it.
    const char* const zamPlugin = "ZaMultiCompX2";


    /** Hosts the plug-in through the processor while its window is open, so the window sees the
        new live instance; gives the instance's own description. */
    juce::PluginDescription hostInWindow (VantrelProcessor& processor, const juce::File& bundle)
    {
        const auto found = testsupport::describeVst3Bundle (bundle);

        if (found.isEmpty())
        {
            ADD_FAILURE() << "cannot describe " << bundle.getFullPathName();
            return {};
        }

        processor.loadPlugin (found[0], Stereo, {}, {}, true);
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (processor); }));

        juce::PluginDescription live;

        if (auto* instance = processor.getInstance (0))
            instance->fillInPluginDescription (live);
        else
            ADD_FAILURE() << "not hosted: " << processor.getStatusText();

        return live;
    }

    juce::String listingLinesFor (const juce::String& listing, const juce::String& name)
    {
        juce::StringArray lines;

        for (const auto& line : juce::StringArray::fromLines (listing))
            if (line.endsWith (" | " + name))
                lines.add (line);

        return lines.joinIntoString ("\n");
    }
}

TEST (CategoriesHosting, HostedPluginsRecordTheirCategoriesForTheNextCatalogue)
{
    const auto zamBundle = testsupport::unpackedZamBundle (zamPlugin);

    if (zamBundle == juce::File())
        GTEST_SKIP() << testsupport::zamPluginsUnavailableReason();

    testsupport::TemporaryHome home;
    const auto user = home.userVst3Folder();
    ASSERT_TRUE (user.createDirectory());

    // The bundles as a user has them, in the user's VST3 folder.
    const auto fixture = user.getChildFile ("VantrelFixture Stereo.vst3");
    const auto zam = user.getChildFile (juce::String (zamPlugin) + ".vst3");
    ASSERT_TRUE (testsupport::fixtureBundle ("Stereo").createSymbolicLink (fixture, false));
    ASSERT_TRUE (zamBundle.createSymbolicLink (zam, false));

    auto formats = testsupport::makeTreeFormatManager (home);
    EXPECT_EQ (listingLinesFor (makeCatalogueListing (buildPluginCatalogue (*formats)), zamPlugin),
               "VST3 | Other | ZaMultiCompX2\nVST3 | maker: Other | ZaMultiCompX2");

    VantrelProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    ASSERT_NE (dynamic_cast<VantrelEditor*> (window.get()), nullptr);
    EXPECT_FALSE (getCategoriesFile().exists());

    const auto fixtureLive = hostInWindow (processor, fixture);
    const auto zamLive = hostInWindow (processor, zam);
    EXPECT_EQ (fixtureLive.fileOrIdentifier, fixture.getFullPathName());
    EXPECT_EQ (zamLive.fileOrIdentifier, zam.getFullPathName());
    EXPECT_EQ (fixtureLive.category, "Fx");
    EXPECT_EQ (zamLive.category, "Fx|Dynamics|Stereo");

    // The folders were created; the file is the framework's JSON with CR LF and no byte-order mark.
    const auto file = getCategoriesFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory().getFullPathName(),
               home.folder().getFullPathName() + "/.config/Application Support/Orvane Audio");
    EXPECT_EQ (testsupport::fileBytes (file), "{\r\n  \"" + fixture.getFullPathName().toStdString() + "\": \"Fx\",\r\n  \""
                                + zam.getFullPathName().toStdString() + "\": \"Fx|Dynamics|Stereo\"\r\n}");

    // The next catalogue files the third-party plug-in under what it reported. The fixture reports
    // only "Fx", which names no category, so it stays under Other.
    const auto listing = makeCatalogueListing (buildPluginCatalogue (*formats));
    EXPECT_EQ (listingLinesFor (listing, zamPlugin),
               "VST3 | Dynamics | ZaMultiCompX2\nVST3 | Sound Field | ZaMultiCompX2\nVST3 | maker: Other | ZaMultiCompX2");
    EXPECT_EQ (listingLinesFor (listing, "VantrelFixture Stereo"),
               "VST3 | Other | VantrelFixture Stereo\nVST3 | maker: Other | VantrelFixture Stereo");

    // Hosting the same plug-ins again rewrites nothing.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (longAgo));
    const auto before = testsupport::fileBytes (file);

    hostInWindow (processor, zam);
    hostInWindow (processor, fixture);

    // A window opened afresh on a hosted plug-in records nothing new either.
    window.reset (processor.createEditor());

    EXPECT_EQ (file.getLastModificationTime(), longAgo);
    EXPECT_EQ (testsupport::fileBytes (file), before);

    processor.unloadPlugin();
    testsupport::pumpMessagesFor (50);
    window.reset();
}

// The developer switch writes the listing of exactly the catalogue that the chooser would show,
// built from the processor's own formats, while the user's folder holds broken and hostile
// module information (deep nesting, a FIFO): the window opens and nothing blocks.
TEST (EditorListing, DeveloperSwitchWritesTheChoosersCatalogue)
{
    testsupport::TemporaryHome home;
    testsupport::buildCatalogueTree (home);
    testsupport::writeTreeCategoriesFile (home, testsupport::TreeCategories::valid);
    const auto categoriesBefore = testsupport::fileBytes (getCategoriesFile());

    const auto target = home.folder().getChildFile ("listing.txt");
    VantrelProcessor processor;

    {
        const testsupport::ScopedEnvironment menu ("VNT_BENCH_MENU", target.getFullPathName().toStdString());
        std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
        EXPECT_EQ (window->getWidth(), 888);
    }

    ASSERT_TRUE (target.existsAsFile());
    const auto expected = makeCatalogueListing (buildPluginCatalogue (processor.formatManager));
    EXPECT_EQ (testsupport::fileBytes (target), expected.replace ("\n", "\r\n").toStdString());
    EXPECT_TRUE (expected.contains ("VST3 | maker: "));
    EXPECT_EQ (testsupport::fileBytes (getCategoriesFile()), categoriesBefore);

    // A relative path names a file in the current folder; one that cannot be written is ignored.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (home.folder().setAsCurrentWorkingDirectory());

    for (const char* path : { "relative.txt", "missing/folder/listing.txt" })
    {
        SCOPED_TRACE (path);
        const testsupport::ScopedEnvironment menu ("VNT_BENCH_MENU", path);
        std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
        EXPECT_EQ (home.folder().getChildFile (path).existsAsFile(), juce::String (path) == "relative.txt");
    }

    previous.setAsCurrentWorkingDirectory();
}

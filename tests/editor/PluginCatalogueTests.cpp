// The chooser's catalogue of installed plug-ins, built from a home folder of fake bundles, and
// the listing that the editor's developer switch writes of it.
#include "editor/CategoriesStore.h"
#include "editor/PluginCatalogue.h"
#include "editor/PluginFolderSearch.h"
#include "support/CatalogueTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

    /** Writes the tree's listing where a test can look at it when it differs from the expected one. */
    juce::File writeListingForInspection (const PluginCatalogue& catalogue, const juce::String& name)
    {
        const auto file = juce::File (VANTREL_TEST_BINARY_DIR).getChildFile ("catalogue-listings").getChildFile (name);
        file.getParentDirectory().createDirectory();
        writeCatalogueListing (catalogue, file);
        return file;
    }

    int countEntriesNamed (const PluginCatalogue& catalogue, const juce::String& name)
    {
        int count = 0;

        for (const auto& entry : catalogue.entries)
            count += entry.name == name ? 1 : 0;

        return count;
    }
}

// The framework's VST3 folders on Linux: the user's, found through HOME, and two system-wide ones,
// which the tests' format keeps inside the temporary home.
TEST (PluginCatalogue, DefaultFoldersAreTheFrameworksKeptInsideTheHome)
{
    testsupport::TemporaryHome home;

    const auto framework = juce::VST3PluginFormat().getDefaultLocationsToSearch();
    ASSERT_EQ (framework.getNumPaths(), 3);
    EXPECT_EQ (framework[0], home.userVst3Folder());
    EXPECT_EQ (framework[1], juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (framework[2], juce::File ("/usr/local/lib/vst3"));

    const auto tree = testsupport::TreeVst3Format (home).getDefaultLocationsToSearch();
    ASSERT_EQ (tree.getNumPaths(), 3);
    EXPECT_EQ (tree[0], home.userVst3Folder());
    EXPECT_EQ (tree[1], home.systemRoot().getChildFile ("usr/lib/vst3"));
    EXPECT_EQ (tree[2], home.systemRoot().getChildFile ("usr/local/lib/vst3"));
}

// The listing of the tree is compared byte for byte with the expected files: with its categories
// file, and with an invalid and with no categories file, which must read alike. Building the
// catalogue writes nothing, so the categories file is byte-identical afterwards.
TEST (PluginCatalogue, ListingOfTheTreeIsAsExpected)
{
    testsupport::TemporaryHome home;
    testsupport::buildCatalogueTree (home);
    auto formats = testsupport::makeTreeFormatManager (home);

    for (const auto kind : { testsupport::TreeCategories::valid, testsupport::TreeCategories::invalid,
                             testsupport::TreeCategories::none })
    {
        const char* label = kind == testsupport::TreeCategories::valid ? "valid"
                          : kind == testsupport::TreeCategories::invalid ? "invalid" : "none";
        SCOPED_TRACE (label);

        testsupport::writeTreeCategoriesFile (home, kind);
        const auto categoriesBefore = testsupport::fileBytes (getCategoriesFile());

        const auto listing = writeListingForInspection (buildPluginCatalogue (*formats),
                                                        juce::String ("tree-") + label + ".txt");
        const auto expected = testsupport::expectedTreeListing (kind);

        ASSERT_TRUE (expected.existsAsFile()) << expected.getFullPathName();
        EXPECT_EQ (testsupport::fileBytes (listing), testsupport::fileBytes (expected))
            << "diff " << expected.getFullPathName() << " " << listing.getFullPathName();

        EXPECT_EQ (testsupport::fileBytes (getCategoriesFile()), categoriesBefore);
        EXPECT_EQ (getCategoriesFile().existsAsFile(), kind != testsupport::TreeCategories::none);
    }
}

// What the listing does not show: ids 1..N in the order found, the fields of each entry, the
// later of two entries with one maker and name in the maker index, the product's own bundles
// left out and the loop's bundles found once.
TEST (PluginCatalogue, EntriesIdsAndIndexes)
{
    testsupport::TemporaryHome home;
    testsupport::buildCatalogueTree (home);
    testsupport::writeTreeCategoriesFile (home, testsupport::TreeCategories::valid);
    auto formats = testsupport::makeTreeFormatManager (home);

    const auto catalogue = buildPluginCatalogue (*formats);
    const auto paths = searchVst3Files (formats->getFormat (0)->getDefaultLocationsToSearch());

    ASSERT_EQ (catalogue.groups.size(), 1);
    const auto& group = catalogue.groups.getReference (0);
    EXPECT_EQ (group.name, "VST3");

    // Every found path is an entry, in the order found, except the product's own bundles.
    juce::StringArray listedPaths;

    for (const auto& path : paths)
        if (! juce::File (path).getFileName().startsWith ("Orvane Vantrel"))
            listedPaths.add (path);

    ASSERT_EQ (catalogue.entries.size(), listedPaths.size());
    EXPECT_EQ (paths.size() - listedPaths.size(), 2);

    std::map<int, int> timesIndexed;

    for (int i = 0; i < catalogue.entries.size(); ++i)
    {
        const auto& entry = catalogue.entries.getReference (i);
        EXPECT_EQ (entry.formatName, "VST3");
        EXPECT_EQ (entry.fileOrIdentifier, listedPaths[i]);
        EXPECT_EQ (entry.name, juce::File (listedPaths[i]).getFileNameWithoutExtension());
        EXPECT_FALSE (entry.name.isEmpty());
    }

    for (const auto& [category, items] : group.byCategory)
        for (const auto& item : items)
        {
            ASSERT_GE (item.id, 1);
            ASSERT_LE (item.id, catalogue.entries.size());
            EXPECT_EQ (item.name, catalogue.entries.getReference (item.id - 1).name) << category;
            ++timesIndexed[item.id];
        }

    for (int id = 1; id <= catalogue.entries.size(); ++id)
        EXPECT_GE (timesIndexed[id], 1) << "entry " << id << " is in no category";

    // One maker, one name, two folders: the maker index keeps the later entry.
    const auto proEq = home.systemRoot().getChildFile ("usr/lib/vst3/Pro EQ 2.vst3").getFullPathName();
    const auto later = listedPaths.indexOf (proEq) + 1;
    ASSERT_GT (later, 0);
    EXPECT_EQ (group.byMaker.at ("Alpha").at ("Pro EQ 2"), later);
    EXPECT_EQ (countEntriesNamed (catalogue, "Pro EQ 2"), 2);

    EXPECT_EQ (countEntriesNamed (catalogue, "Nested Chorus"), 1) << "the link loop was followed";
    EXPECT_EQ (countEntriesNamed (catalogue, "orvane vantrel"), 1);
    EXPECT_EQ (countEntriesNamed (catalogue, ".vst3"), 1);
    EXPECT_EQ (countEntriesNamed (catalogue, "Orvane Vantrel"), 0);
    EXPECT_EQ (countEntriesNamed (catalogue, "Orvane Vantrel Beta"), 0);
}

// The replacement search lists what the framework's search lists, in the same order; with a link
// loop the framework's lists the loop's bundles over and over, the replacement once.
TEST (PluginCatalogue, FolderSearchMatchesTheFrameworkAndSurvivesLinkLoops)
{
    testsupport::TemporaryHome home;
    testsupport::buildCatalogueTree (home);
    auto formats = testsupport::makeTreeFormatManager (home);
    auto& format = *formats->getFormat (0);
    const auto folders = format.getDefaultLocationsToSearch();

    const auto loop = home.userVst3Folder().getChildFile ("Nested/Deeper/loop");
    ASSERT_TRUE (loop.isSymbolicLink());
    ASSERT_TRUE (loop.deleteFile());

    const auto ours = searchVst3Files (folders);
    EXPECT_EQ (ours, format.searchPathsForPlugins (folders, true, true));
    EXPECT_GT (ours.size(), 20);

    // A single loop: the framework's search ends only when the system refuses the path.
    const auto top = home.folder().getChildFile ("loops");
    testsupport::writeFakeBundle (top.getChildFile ("a"), "Looped", {});
    ASSERT_EQ (symlink ("..", top.getChildFile ("a/back").getFullPathName().toRawUTF8()), 0);

    juce::FileSearchPath loopFolder (top.getFullPathName());
    EXPECT_GT (format.searchPathsForPlugins (loopFolder, true, true).size(), 1);
    EXPECT_EQ (searchVst3Files (loopFolder), juce::StringArray (top.getChildFile ("a/Looped.vst3").getFullPathName()));

    // Two loops, which the framework's search would take for ever to walk; and a second link to
    // a folder already searched.
    ASSERT_EQ (symlink ("..", top.getChildFile ("a/again").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("a", top.getChildFile ("b").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (searchVst3Files (loopFolder).size(), 1);
}

TEST (PluginCatalogue, EmptyOrMissingFoldersGiveAnEmptyCatalogueAndAnEmptyListing)
{
    for (const bool makeFolders : { false, true })
    {
        SCOPED_TRACE (makeFolders ? "empty folders" : "no folders");
        testsupport::TemporaryHome home;

        if (makeFolders)
        {
            home.userVst3Folder().createDirectory();
            home.systemRoot().getChildFile ("usr/lib/vst3").createDirectory();
            testsupport::writeFakeBundle (home.userVst3Folder(), "Orvane Vantrel", {});
        }

        auto formats = testsupport::makeTreeFormatManager (home);
        const auto catalogue = buildPluginCatalogue (*formats);
        EXPECT_TRUE (catalogue.entries.isEmpty());
        EXPECT_TRUE (catalogue.groups.isEmpty());
        EXPECT_EQ (makeCatalogueListing (catalogue), juce::String());

        const auto target = home.folder().getChildFile ("listing.txt");
        target.replaceWithText ("an older, longer listing\n");
        writeCatalogueListing (catalogue, target);
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_EQ (target.getSize(), 0);
    }

    juce::AudioPluginFormatManager none;
    EXPECT_TRUE (buildPluginCatalogue (none).groups.isEmpty());
}

// A target that cannot be written (CI runs as root, so a missing folder) is left alone silently;
// a file that can be is replaced whole, without byte-order mark and with CR LF.
TEST (PluginCatalogue, ListingTargetIsReplacedWholeOrLeftAlone)
{
    testsupport::TemporaryHome home;

    PluginCatalogue catalogue;
    catalogue.entries.add ({ "VST3", "/p/A.vst3", "A" });
    PluginCatalogue::Group group;
    group.name = "VST3";
    group.byMaker["Maker"]["A"] = 1;
    group.byCategory["Delay"].add ({ "A", 1 });
    catalogue.groups.add (group);

    const auto missing = home.folder().getChildFile ("no such folder/listing.txt");
    writeCatalogueListing (catalogue, missing);
    EXPECT_FALSE (missing.getParentDirectory().exists());

    const auto target = home.folder().getChildFile ("listing.txt");
    target.replaceWithText (juce::String::repeatedString ("stale line\n", 100));
    writeCatalogueListing (catalogue, target);
    EXPECT_EQ (testsupport::fileBytes (target), "VST3 | Delay | A\r\nVST3 | maker: Maker | A\r\n");
    EXPECT_EQ (home.folder().findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "a temporary file was left";
}

// A stored category is found again under a path with a character outside the Basic Multilingual
// Plane, so the plug-in is filed under it.
TEST (PluginCatalogue, StoredCategoryIsFoundForAPathOutsideTheBasicPlane)
{
    testsupport::TemporaryHome home;
    const auto name = juce::String::fromUTF8 ("Knob \xf0\x9f\x8e\x9b");
    const auto bundle = testsupport::writeFakeBundle (home.userVst3Folder(), name, {});

    juce::PluginDescription description;
    description.fileOrIdentifier = bundle.getFullPathName();
    description.category = "Fx|Reverb";
    rememberCategory (description);

    auto formats = testsupport::makeTreeFormatManager (home);
    EXPECT_EQ (makeCatalogueListing (buildPluginCatalogue (*formats)),
               "VST3 | Reverb | " + name + "\nVST3 | maker: Other | " + name + "\n");
}

// The categories file (what a hosted plug-in reported, kept across runs) and the module
// information of VST3 bundles, including files that are damaged or hostile.
#include "editor/CategoriesStore.h"
#include "support/CatalogueTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::PluginDescription hosted (const juce::String& path, const juce::String& category)
    {
        juce::PluginDescription d;
        d.fileOrIdentifier = path;
        d.category = category;
        return d;
    }


    juce::File storeFile() { return getCategoriesFile(); }

    /** Runs a read here, on the message thread, while a watchdog waits: if the read is still
        running after a while, the watchdog opens the FIFO for writing, again and again, so that
        each read blocked on it ends. Says whether the read finished without that help. */
    template <typename Read>
    bool finishesPromptly (Read read, const juce::File& fifo)
    {
        std::atomic<bool> done { false }, released { false };

        std::thread watchdog ([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (! done)
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    released = true;
                    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                    if (fd >= 0)
                        ::close (fd);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });

        read();
        done = true;
        watchdog.join();
        return ! released;
    }
}

TEST (CategoriesStore, FileLiesInTheApplicationDataFolder)
{
    testsupport::TemporaryHome home;
    EXPECT_EQ (getCategoriesFile().getFullPathName(),
               home.folder().getFullPathName() + "/.config/Application Support/Orvane Audio/Vantrel categories.json");
}

TEST (CategoriesStore, NothingToStoreTouchesNothing)
{
    testsupport::TemporaryHome home;

    rememberCategory (hosted ("/plugins/A.vst3", ""));
    rememberCategory (hosted ("", "Fx|EQ"));

    EXPECT_FALSE (home.folder().getChildFile (".config").exists());
}

// The first store creates the folders; the text is the framework's JSON layout, UTF-8 without
// byte-order mark, CR LF. The same text again writes nothing; another text replaces the entry in
// place; a path differing only in case is an entry of its own.
TEST (CategoriesStore, StoresOnlyWhatChanged)
{
    testsupport::TemporaryHome home;

    rememberCategory (hosted ("/plugins/A.vst3", "Fx|EQ"));
    ASSERT_TRUE (storeFile().existsAsFile());
    EXPECT_EQ (testsupport::fileBytes (storeFile()), "{\r\n  \"/plugins/A.vst3\": \"Fx|EQ\"\r\n}");

    rememberCategory (hosted ("/plugins/B.vst3", "Fx|Delay"));
    rememberCategory (hosted ("/plugins/a.vst3", "Fx|Reverb"));

    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (storeFile().setLastModificationTime (longAgo));
    const auto before = testsupport::fileBytes (storeFile());

    rememberCategory (hosted ("/plugins/A.vst3", "Fx|EQ"));
    EXPECT_EQ (storeFile().getLastModificationTime(), longAgo) << "the same text was written again";
    EXPECT_EQ (testsupport::fileBytes (storeFile()), before);

    rememberCategory (hosted ("/plugins/A.vst3", "Fx|Dynamics"));
    EXPECT_EQ (testsupport::fileBytes (storeFile()),
               "{\r\n  \"/plugins/A.vst3\": \"Fx|Dynamics\",\r\n  \"/plugins/B.vst3\": \"Fx|Delay\",\r\n"
               "  \"/plugins/a.vst3\": \"Fx|Reverb\"\r\n}");
}

// What cannot be read as an object is replaced by an object holding only the new entry; nothing
// blocks on a FIFO and nothing overflows on deep nesting.
TEST (CategoriesStore, UnreadableFileIsReplacedByTheNewEntry)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
    };

    const std::vector<Case> cases {
        { "an array", [] (const juce::File& f) { f.replaceWithText ("[ \"x\" ]"); } },
        { "a string", [] (const juce::File& f) { f.replaceWithText ("\"x\""); } },
        { "not JSON", [] (const juce::File& f) { f.replaceWithText ("{ \"/old.vst3\": \"Fx|EQ\","); } },
        { "empty", [] (const juce::File& f) { f.replaceWithText (""); } },
        { "deeply nested", [] (const juce::File& f) { f.replaceWithText ("{ \"/old.vst3\": " + juce::String::repeatedString ("[", 500000) + " }"); } },
        { "a FIFO", [] (const juce::File& f) { [[maybe_unused]] auto r = mkfifo (f.getFullPathName().toRawUTF8(), 0644); } },
        { "an empty folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "a folder", [] (const juce::File& f) { f.getChildFile ("inside").create(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::TemporaryHome home;
        storeFile().getParentDirectory().createDirectory();
        c.make (storeFile());

        const auto fifo = storeFile();
        EXPECT_TRUE (finishesPromptly ([] { rememberCategory (hosted ("/plugins/New.vst3", "Fx|Delay")); }, fifo));

        if (std::string (c.what) == "a folder")
            EXPECT_TRUE (storeFile().getChildFile ("inside").existsAsFile()) << "the write fails and is ignored";
        else
            EXPECT_EQ (testsupport::fileBytes (storeFile()), "{\r\n  \"/plugins/New.vst3\": \"Fx|Delay\"\r\n}");
    }
}

// The framework writes characters beyond the Basic Multilingual Plane as surrogate escapes that
// its parser reads back as two wrong characters, so the path never matched and every hosting
// added another entry. Stored as UTF-8, the path is found again.
TEST (CategoriesStore, PathOutsideTheBasicPlaneIsStoredOnceAndFoundAgain)
{
    testsupport::TemporaryHome home;
    const auto path = juce::String::fromUTF8 ("/plugins/Caf\xc3\xa9 \xf0\x9f\x8e\x9b Tape.vst3");

    rememberCategory (hosted (path, "Fx|Delay"));
    rememberCategory (hosted (path, "Fx|Delay"));

    const auto bytes = testsupport::fileBytes (storeFile());
    EXPECT_EQ (bytes, "{\r\n  \"/plugins/Caf\xc3\xa9 \xf0\x9f\x8e\x9b Tape.vst3\": \"Fx|Delay\"\r\n}");

    const auto parsed = readJsonFile (storeFile());
    auto* object = parsed.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperties().size(), 1);
    EXPECT_EQ (object->getProperty (juce::Identifier (path)).toString(), "Fx|Delay");
}

// Characters the framework escapes for a reason stay escaped, and everything reads back as written.
TEST (CategoriesStore, JsonTextKeepsTheFrameworksLayoutAndReadsBack)
{
    auto* object = new juce::DynamicObject();
    const auto odd = juce::String::fromUTF8 ("tab\t quote\" back\\slash \\u00e9 nul-free \x7f \xc2\x85 \xe2\x80\xa8 \xf4\x8f\xbf\xbf");
    object->setProperty (odd, odd);
    object->setProperty ("number", 1.5);
    object->setProperty ("list", juce::Array<juce::var> { 1, "two", juce::var() });
    const juce::var value (object);

    const auto text = toJsonText (value);
    EXPECT_TRUE (text.contains ("\\t quote\\\" back\\\\slash \\\\u00e9"));
    EXPECT_TRUE (text.contains ("\\u007f"));
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("\xc2\x85 \xe2\x80\xa8 \xf4\x8f\xbf\xbf")));

    // The layout is the framework's except for those characters.
    auto* plain = new juce::DynamicObject();
    plain->setProperty ("a", "b");
    plain->setProperty ("list", juce::Array<juce::var> { 1, "two" });
    EXPECT_EQ (toJsonText (juce::var (plain)), juce::JSON::toString (juce::var (plain)));

    const auto back = juce::JSON::parse (text);
    EXPECT_EQ (back[juce::Identifier (odd)].toString(), odd);
    EXPECT_EQ (juce::JSON::toString (back), juce::JSON::toString (value));
}

TEST (ModuleInformation, VendorAndSubCategories)
{
    using testsupport::moduleInfo;

    struct Case
    {
        const char* name;
        juce::String resources, contents;
        const char* vendor;
        juce::StringArray subCategories;
    };

    const std::vector<Case> cases {
        { "None", {}, {}, "Other", {} },
        { "First", moduleInfo ("  First Maker ", { { "Fx", "EQ" } }), moduleInfo ("Second Maker", { { "Fx", "Delay" } }),
          "First Maker", { "Fx", "EQ", "Delay" } },
        { "Blank first", moduleInfo (" \t ", { { "Fx", "EQ" }, { "EQ", "eq", " EQ " } }), moduleInfo ("  Second Maker  ", { { "EQ", "Fx|Dynamics" } }),
          "Second Maker", { "Fx", "EQ", "eq", " EQ ", "Fx|Dynamics" } },
        { "Second only", {}, moduleInfo ("Second Maker", { { "Fx" } }), "Second Maker", { "Fx" } },
        { "Shapes", "{ \"Factory Info\": \"Vendor\", \"Classes\": { \"Sub Categories\": [ \"EQ\" ] } }",
          "{ \"Factory Info\": { \"Vendor\": 42 }, \"Classes\": [ { \"Sub Categories\": \"EQ\" }, 7, { \"Sub Categories\": [ 3, \"Delay\" ] } ] }",
          "42", { "3", "Delay" } },
        { "Broken", "{ \"Factory Info\": { \"Vendor\": \"Broken\"", moduleInfo ("Fallback", { { "Fx" } }), "Fallback", { "Fx" } },
        { "Trailing comma", "{ \"Factory Info\": { \"Vendor\": \"Lenient\", }, }", {}, "Lenient", {} },
        { "Comment", "// note\n{ \"Factory Info\": { \"Vendor\": \"Commented\" } }", {}, "Other", {} },
        { "Deep", testsupport::deeplyNestedModuleInfo (1000000), moduleInfo ("Fallback", { { "Fx" } }), "Fallback", { "Fx" } },
        { "Just deep enough", testsupport::deeplyNestedModuleInfo (maxJsonDepth - 1), {}, "Deep Maker", {} },
        { "Just too deep", testsupport::deeplyNestedModuleInfo (maxJsonDepth), {}, "Other", {} },
        { "Bracket strings", "{ \"Factory Info\": { \"Vendor\": \"[[[{'\\\"\" }, \"x\": \"" + juce::String::repeatedString ("[", 1000) + "\" }", {},
          "[[[{'\"", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TemporaryHome home;
        const auto bundle = testsupport::writeFakeBundle (home.folder(), c.name, c.resources, c.contents);

        EXPECT_EQ (readVendorFromModuleInfo (bundle), c.vendor);
        EXPECT_EQ (readSubCategoriesFromModuleInfo (bundle).joinIntoString ("/"), c.subCategories.joinIntoString ("/"));
    }
}

TEST (ModuleInformation, FoldersSingleFilesAndOversizedFilesHoldNothing)
{
    testsupport::TemporaryHome home;

    const auto single = home.folder().getChildFile ("Single.vst3");
    single.replaceWithText (testsupport::moduleInfo ("Inside", { { "EQ" } }));
    EXPECT_EQ (readVendorFromModuleInfo (single), "Other");
    EXPECT_TRUE (readSubCategoriesFromModuleInfo (single).isEmpty());

    const auto folder = testsupport::writeFakeBundle (home.folder(), "Folder", {}, testsupport::moduleInfo ("Second", { { "Fx" } }));
    folder.getChildFile ("Contents/Resources/moduleinfo.json").createDirectory();
    EXPECT_EQ (readVendorFromModuleInfo (folder), "Second");

    // Valid text followed by zero bytes: read whole, it would parse; past the size cap it is not read.
    const auto huge = testsupport::writeFakeBundle (home.folder(), "Huge", testsupport::moduleInfo ("Huge Maker", { { "EQ" } }));
    const auto info = huge.getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_EQ (truncate (info.getFullPathName().toRawUTF8(), maxJsonFileBytes + 1), 0);
    EXPECT_EQ (readVendorFromModuleInfo (huge), "Other");
    EXPECT_TRUE (readSubCategoriesFromModuleInfo (huge).isEmpty());

    ASSERT_EQ (truncate (info.getFullPathName().toRawUTF8(), maxJsonFileBytes), 0);
    EXPECT_EQ (readVendorFromModuleInfo (huge), "Huge Maker");
}

// A FIFO named moduleinfo.json used to block the message thread for ever.
TEST (ModuleInformation, FifoIsPassedOverWithoutBlocking)
{
    testsupport::TemporaryHome home;
    const auto bundle = testsupport::writeFakeBundle (home.folder(), "Fifo", {}, testsupport::moduleInfo ("Second", { { "Fx", "EQ" } }));
    const auto fifo = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    fifo.getParentDirectory().createDirectory();
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    juce::String vendor;
    juce::StringArray subCategories;

    EXPECT_TRUE (finishesPromptly ([&] { vendor = readVendorFromModuleInfo (bundle);
                                         subCategories = readSubCategoriesFromModuleInfo (bundle); }, fifo));
    EXPECT_EQ (vendor, "Second");
    EXPECT_EQ (subCategories.joinIntoString ("/"), "Fx/EQ");
}

#include "support/CatalogueTree.h"

#include "editor/PluginFolderSearch.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#ifndef VANTREL_TEST_SOURCE_DIR
 #error "The catalogue tree needs VANTREL_TEST_SOURCE_DIR for its expected listings"
#endif

namespace testsupport
{
    TemporaryHome::TemporaryHome()
    {
        // mkdtemp creates the folder atomically: test programs run in parallel.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vantrel-home-XXXXXX").getFullPathName().toStdString();

        // Without a folder of its own a test would work in the real home: stop instead.
        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::fprintf (stderr, "cannot create a temporary home folder\n");
            std::abort();
        }

        home = juce::File (juce::String (pattern));

        if (auto* value = std::getenv ("HOME"))
        {
            hadHome = true;
            savedHome = value;
        }

        if (auto* value = std::getenv ("XDG_CONFIG_HOME"))
        {
            hadConfigHome = true;
            savedConfigHome = value;
        }

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    TemporaryHome::~TemporaryHome()
    {
        if (hadHome)
            setenv ("HOME", savedHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        if (hadConfigHome)
            setenv ("XDG_CONFIG_HOME", savedConfigHome.toRawUTF8(), 1);

        if (home != juce::File())
            home.deleteRecursively();
    }

    juce::FileSearchPath TreeVst3Format::getDefaultLocationsToSearch()
    {
        // The framework's own list, with every folder outside the home moved below the root.
        const auto defaults = juce::VST3PluginFormat::getDefaultLocationsToSearch();
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        juce::FileSearchPath folders;

        for (int i = 0; i < defaults.getNumPaths(); ++i)
        {
            const auto folder = defaults[i];

            if (folder.isAChildOf (home))
                folders.add (folder);
            else
                folders.add (systemRoot.getChildFile (folder.getFullPathName().trimCharactersAtStart ("/")));
        }

        return folders;
    }

    bool systemVst3FoldersHoldPlugins()
    {
        const auto defaults = juce::VST3PluginFormat().getDefaultLocationsToSearch();
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        juce::FileSearchPath system;

        for (int i = 0; i < defaults.getNumPaths(); ++i)
            if (! defaults[i].isAChildOf (home))
                system.add (defaults[i]);

        return ! searchVst3Files (system).isEmpty();
    }

    std::unique_ptr<juce::AudioPluginFormatManager> makeTreeFormatManager (const TemporaryHome& home)
    {
        auto formats = std::make_unique<juce::AudioPluginFormatManager>();
        formats->addFormat (new TreeVst3Format (home));
        return formats;
    }

    juce::String moduleInfo (const juce::String& vendor, const std::vector<juce::StringArray>& classes)
    {
        auto* factory = new juce::DynamicObject();
        factory->setProperty ("Vendor", vendor);

        juce::Array<juce::var> classList;

        for (const auto& subCategories : classes)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("Category", "Audio Module Class");
            juce::Array<juce::var> names;

            for (const auto& name : subCategories)
                names.add (name);

            entry->setProperty ("Sub Categories", names);
            classList.add (juce::var (entry));
        }

        auto* root = new juce::DynamicObject();
        root->setProperty ("Name", "fake");
        root->setProperty ("Factory Info", juce::var (factory));
        root->setProperty ("Classes", classList);
        return juce::JSON::toString (juce::var (root));
    }

    juce::String deeplyNestedModuleInfo (int depth)
    {
        return "{ \"Factory Info\": { \"Vendor\": \"Deep Maker\" }, \"Nest\": "
             + juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth) + " }";
    }

    std::string fileBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return std::string (static_cast<const char*> (data.getData()), data.getSize());
    }

    juce::File writeFakeBundle (const juce::File& folder, const juce::String& name,
                                const juce::String& resourcesInfo, const juce::String& contentsInfo)
    {
        const auto bundle = folder.getChildFile (name + ".vst3");
        bundle.getChildFile ("Contents/x86_64-linux").createDirectory();

        if (resourcesInfo.isNotEmpty())
        {
            bundle.getChildFile ("Contents/Resources").createDirectory();
            bundle.getChildFile ("Contents/Resources/moduleinfo.json").replaceWithText (resourcesInfo);
        }

        if (contentsInfo.isNotEmpty())
            bundle.getChildFile ("Contents/moduleinfo.json").replaceWithText (contentsInfo);

        return bundle;
    }

    void buildCatalogueTree (const TemporaryHome& home)
    {
        const auto user = home.userVst3Folder();
        const auto system = home.systemRoot().getChildFile ("usr/lib/vst3");
        const auto local = home.systemRoot().getChildFile ("usr/local/lib/vst3");

        for (const auto& folder : { user, system, local })
            folder.createDirectory();

        // Makers in mixed letter case, with declared categories and names that tie in the natural
        // order once case is ignored, or that order by number.
        writeFakeBundle (user, "Pro EQ 2", moduleInfo ("Alpha", { { "Fx", "EQ" } }));
        writeFakeBundle (user, "Pro EQ 10", moduleInfo ("Alpha", { { "Fx", "EQ" } }));
        writeFakeBundle (user, "alpha Verb", moduleInfo ("Zeta"));
        writeFakeBundle (user, "Beta Gate", moduleInfo ("beta", { { "Fx" } }));
        writeFakeBundle (user, "Tie Saturator", moduleInfo ("Alpha", { { "Fx", "Distortion" } }));
        writeFakeBundle (user, "tie saturator", moduleInfo ("Zeta", { { "Fx", "Saturation" } }));
        writeFakeBundle (user, juce::String::fromUTF8 ("Z\xc3\xa9phyr \xf0\x9d\x84\x9e"),
                         moduleInfo (juce::String::fromUTF8 ("\xc3\x98rsted"), { { "Fx", "Delay" }, { "Fx", "Reverb" } }));

        // No module information; a vendor only in the second file, after blanks in the first.
        writeFakeBundle (user, "Plain", {});
        writeFakeBundle (user, "Second Vendor",
                         moduleInfo ("   ", { { "Fx|Delay" } }),
                         moduleInfo ("  Gamma Audio  ", { { "Fx|Delay", "fx|delay" } }));

        // Broken and hostile module information: each falls back to what the other file says.
        writeFakeBundle (user, "Broken", "{ \"Factory Info\": { \"Vendor\": \"Broken Inc\"");
        writeFakeBundle (user, "Wrong Shapes",
                         "{ \"Factory Info\": \"Vendor\", \"Classes\": [ { \"Sub Categories\": \"EQ\" } ] }",
                         "{ \"Factory Info\": { \"Vendor\": 42 }, \"Classes\": { \"Sub Categories\": [ \"EQ\" ] } }");
        writeFakeBundle (user, "Deep Nest", deeplyNestedModuleInfo (1000000));

        const auto fifoBundle = writeFakeBundle (user, "Fifo Info", {}, moduleInfo ("Fifo Maker", { { "Fx", "Dither" } }));
        fifoBundle.getChildFile ("Contents/Resources").createDirectory();
        [[maybe_unused]] const auto made = mkfifo (fifoBundle.getChildFile ("Contents/Resources/moduleinfo.json").getFullPathName().toRawUTF8(), 0644);

        // Valid text followed by a sparse run of zero bytes to 300 MB: read whole, it would parse.
        const auto huge = writeFakeBundle (user, "Huge Info", moduleInfo ("Huge Maker", { { "Fx", "EQ" } }));
        const auto hugeInfo = huge.getChildFile ("Contents/Resources/moduleinfo.json");
        [[maybe_unused]] const auto truncated = truncate (hugeInfo.getFullPathName().toRawUTF8(), 300 * 1024 * 1024);

        // File names: only the extension, a dot inside the name, a single-file plug-in, the
        // product's own bundles and one that differs from its name only in case.
        writeFakeBundle (user, "", {});
        writeFakeBundle (user, "Comp.Light", {});
        user.getChildFile ("Single Delay.vst3").replaceWithText ("not a bundle");
        writeFakeBundle (user, "Orvane Vantrel", moduleInfo ("Orvane Audio", { { "Fx", "Tools" } }));
        writeFakeBundle (user, "Orvane Vantrel Beta", {});
        writeFakeBundle (user, "orvane vantrel", {});

        // A nested folder with a link back to the top (a loop), and a hidden folder.
        const auto deeper = user.getChildFile ("Nested/Deeper");
        writeFakeBundle (deeper, "Nested Chorus", moduleInfo ("Zeta"));
        [[maybe_unused]] const auto linked = symlink ("../..", deeper.getChildFile ("loop").getFullPathName().toRawUTF8());
        writeFakeBundle (user.getChildFile (".hidden"), "Hidden Phaser", {});

        // The same maker and name in a second folder, the same name from another maker in a third.
        writeFakeBundle (system, "Pro EQ 2", moduleInfo ("Alpha", { { "Fx", "EQ" } }));
        writeFakeBundle (local, "Plain", moduleInfo ("Zeta"));
    }

    void writeTreeCategoriesFile (const TemporaryHome& home, TreeCategories kind)
    {
        const auto file = home.folder().getChildFile (".config/Application Support/Orvane Audio/Vantrel categories.json");
        const auto user = home.userVst3Folder();

        if (kind == TreeCategories::none)
        {
            file.deleteFile();
            return;
        }

        file.getParentDirectory().createDirectory();

        if (kind == TreeCategories::invalid)
        {
            file.replaceWithText ("{ \"" + user.getChildFile ("Plain.vst3").getFullPathName() + "\": \"Fx|Reverb\",");
            return;
        }

        // A stored category for a plug-in without module information, one added to declared ones,
        // one under a path that differs only in case, and a value that is no string.
        auto* object = new juce::DynamicObject();
        object->setProperty (user.getChildFile ("Plain.vst3").getFullPathName(), "Fx|Reverb");
        object->setProperty (user.getChildFile ("Pro EQ 2.vst3").getFullPathName(), "Fx|Dynamics");
        object->setProperty (user.getChildFile ("BROKEN.vst3").getFullPathName(), "Fx|Delay");
        object->setProperty (user.getChildFile ("Broken.vst3").getFullPathName(), 5);
        object->setProperty (user.getChildFile ("Comp.Light.vst3").getFullPathName(), "");
        file.replaceWithText (juce::JSON::toString (juce::var (object)));
    }

    juce::File expectedTreeListing (TreeCategories kind)
    {
        return juce::File (VANTREL_TEST_SOURCE_DIR)
            .getChildFile (kind == TreeCategories::valid ? "editor/catalogue-listing.txt"
                                                         : "editor/catalogue-listing-without-categories.txt");
    }
}

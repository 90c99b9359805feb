#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

// A home folder of fake VST3 bundles for tests of the plug-in catalogue and its listing: folders
// named ".vst3" holding module information files and no binary, so nothing can be loaded.
namespace testsupport
{
    /** A new temporary folder that HOME points at while this lives (XDG_CONFIG_HOME unset), so the
        user's VST3 folder and application-data folder lie inside it. */
    class TemporaryHome
    {
    public:
        TemporaryHome();
        ~TemporaryHome();

        const juce::File& folder() const { return home; }

        /** Where the system-wide VST3 folders are mirrored ("usr/lib/vst3" and so on below it). */
        juce::File systemRoot() const { return home.getChildFile ("system"); }

        juce::File userVst3Folder() const { return home.getChildFile (".vst3"); }

    private:
        juce::File home;
        juce::String savedHome, savedConfigHome;
        bool hadHome = false, hadConfigHome = false;

        JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
    };

    /** The framework's VST3 format with its default folders kept inside a temporary home: the
        user folder resolves through HOME as in the product, and each system folder is taken below
        the home's system root, so real plug-ins in /usr/lib/vst3 never reach a test. */
    class TreeVst3Format : public juce::VST3PluginFormat
    {
    public:
        explicit TreeVst3Format (const TemporaryHome& home) : systemRoot (home.systemRoot()) {}

        juce::FileSearchPath getDefaultLocationsToSearch() override;

    private:
        juce::File systemRoot;
    };

    /** Whether the framework's system-wide VST3 folders (those outside the home) hold any plug-in.
        A catalogue of the real VST3 format, such as a processor's, then lists more than the tree. */
    bool systemVst3FoldersHoldPlugins();

    /** A format manager with TreeVst3Format as its only format. */
    std::unique_ptr<juce::AudioPluginFormatManager> makeTreeFormatManager (const TemporaryHome& home);

    /** Fills the home's VST3 folders with the catalogue tree: makers in mixed letter case, a vendor
        only in the second module information file, broken, oversized and deeply nested module
        information, a FIFO named moduleinfo.json, duplicates across folders, names that tie in the
        natural order, nested and hidden folders, a link loop, a single-file plug-in and the
        product's own bundles. */
    void buildCatalogueTree (const TemporaryHome& home);

    enum class TreeCategories { valid, invalid, none };

    /** Writes (or removes) the home's categories file for the tree. */
    void writeTreeCategoriesFile (const TemporaryHome& home, TreeCategories kind);

    /** The expected listing for the tree with its valid categories file, and for the tree with an
        invalid or no categories file (files kept in tests/editor). */
    juce::File expectedTreeListing (TreeCategories kind);

    /** The file's bytes exactly as stored (empty when it cannot be read). */
    std::string fileBytes (const juce::File& file);

    /** Writes a fake bundle: an optional text for each of its two module information files
        ("Contents/Resources/moduleinfo.json" and "Contents/moduleinfo.json"). */
    juce::File writeFakeBundle (const juce::File& folder, const juce::String& name,
                                const juce::String& resourcesInfo, const juce::String& contentsInfo = {});

    /** Module information text naming a vendor and, for each of its classes, the class's
        sub-categories. */
    juce::String moduleInfo (const juce::String& vendor, const std::vector<juce::StringArray>& classes = {});

    /** JSON text that nests the given number of arrays inside the member "Nest" of an object
        that also names a vendor. */
    juce::String deeplyNestedModuleInfo (int depth);
}

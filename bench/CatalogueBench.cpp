// Times building the chooser's catalogue and writing its listing for home folders of 2000 and
// 8000 fake VST3 bundles with module information and a categories file, warm (after one untimed
// run), and prints the two side by side with their ratio. Prints figures; asserts nothing.

#include "editor/PluginCatalogue.h"
#include "support/CatalogueTree.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace
{
    constexpr int rounds = 15;
    constexpr int numMakers = 60;

    const char* const words[] { "EQ", "Compressor", "Reverb", "Delay", "Chorus", "Saturator", "Gate", "Limiter",
                                "Tape", "Imager", "Pitch", "Denoiser", "Dither", "Channel", "Console", "Strip" };
    const char* const declared[] { "Fx|EQ", "Fx|Dynamics", "Fx|Reverb", "Fx|Delay", "Fx|Modulation",
                                   "Fx|Distortion", "Fx|Spatial", "Fx|Restoration", "Fx", "Fx|Tools" };

    /** A collection as a user has it: most bundles in the system folder, a quarter in makers'
        folders in the user's, module information in either place or missing, and a stored
        category for half of them. */
    void buildCollection (const testsupport::TemporaryHome& home, int numBundles)
    {
        const auto system = home.systemRoot().getChildFile ("usr/lib/vst3");
        const auto user = home.userVst3Folder();
        auto* stored = new juce::DynamicObject();

        for (int i = 0; i < numBundles; ++i)
        {
            const auto maker = "Maker " + juce::String (i % numMakers);
            const auto name = juce::String (words[i % 16]) + " " + juce::String (i / 16) + (i % 3 == 0 ? " Stereo" : "");
            const auto folder = i % 4 == 0 ? user.getChildFile (maker) : system;
            const auto info = testsupport::moduleInfo (maker, { juce::StringArray::fromTokens (declared[i % 10], "|", "") });

            const auto bundle = i % 7 == 0 ? testsupport::writeFakeBundle (folder, name, {})
                              : i % 2 == 0 ? testsupport::writeFakeBundle (folder, name, info)
                                           : testsupport::writeFakeBundle (folder, name, {}, info);

            if (i % 2 == 0)
                stored->setProperty (bundle.getFullPathName(), declared[(i / 2) % 10]);
        }

        const auto categories = home.folder().getChildFile (".config/Application Support/Orvane Audio/Vantrel categories.json");
        categories.getParentDirectory().createDirectory();
        categories.replaceWithText (juce::JSON::toString (juce::var (stored)));
    }

    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** One collection in a home of its own. HOME is pointed at the home for each run, so that
        the two collections can be timed in alternation and share whatever else the machine is
        doing at the time. */
    struct Collection
    {
        explicit Collection (int numBundles) : size (numBundles)
        {
            buildCollection (home, numBundles);
        }

        void select() const { setenv ("HOME", home.folder().getFullPathName().toRawUTF8(), 1); }

        testsupport::TemporaryHome home;
        int size;
        std::unique_ptr<juce::AudioPluginFormatManager> formats = testsupport::makeTreeFormatManager (home);
        juce::File target = home.folder().getChildFile ("listing.txt");
        std::vector<double> build, listing, total;
        int entries = 0;
    };

    void timeOnce (Collection& c)
    {
        using Clock = std::chrono::steady_clock;
        auto ms = [] (Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli> (b - a).count(); };

        c.select();
        const auto t0 = Clock::now();
        const auto catalogue = buildPluginCatalogue (*c.formats);
        const auto t1 = Clock::now();
        writeCatalogueListing (catalogue, c.target);
        const auto t2 = Clock::now();

        c.build.push_back (ms (t0, t1));
        c.listing.push_back (ms (t1, t2));
        c.total.push_back (ms (t0, t2));
        c.entries = catalogue.entries.size();
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;

    // Nested homes: the second restores the first's HOME when it goes, the first the real one.
    Collection small (2000);
    Collection large (8000);

    // The new trees' pages are written back first, so that the disk does not compete with the
    // runs, and one untimed run of each brings its folders and files into the caches.
    ::sync();

    for (auto* c : { &small, &large })
    {
        timeOnce (*c);
        c->build.clear(); c->listing.clear(); c->total.clear();
    }

    for (int r = 0; r < rounds; ++r)
    {
        timeOnce (small);
        timeOnce (large);
    }

    large.select();

    auto row = [] (const char* label, const std::vector<double>& a, const std::vector<double>& b)
    {
        const auto x = medianOf (a), y = medianOf (b);
        std::printf ("%-28s %12.1f %12.1f %10.2f\n", label, x, y, y / x);
    };

    std::printf ("Catalogue build and listing, warm, median of %d alternating runs (ms)\n", rounds);
    std::printf ("%-28s %12s %12s %10s\n", "", "2000 bundles", "8000 bundles", "ratio");
    std::printf ("%-28s %12d %12d %10.2f\n", "entries", small.entries, large.entries, (double) large.entries / small.entries);
    row ("build catalogue", small.build, large.build);
    row ("make and write listing", small.listing, large.listing);
    row ("total", small.total, large.total);
    std::printf ("%-28s %12lld %12lld\n", "listing bytes", (long long) small.target.getSize(), (long long) large.target.getSize());
    std::printf ("Targets: 2000 bundles under 200 ms in total; 8000 within 4.5 times 2000.\n");
    return 0;
}

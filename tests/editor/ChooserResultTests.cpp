// What the window does with the chooser's results: the result ids against a catalogue of a real
// fixture bundle, a file of the fake format that holds two plug-ins and a bundle that cannot be
// opened; a chosen plug-in loading in the current mode; the second menu for a file of several;
// the status line of a file that holds none, read back in pixels; results after the window went.
#include "editor/PluginMenus.h"
#include "lookandfeel/PixelProbe.h"
#include "lookandfeel/Theme.h"
#include "support/EditorFixture.h"
#include "support/FakePluginFormat.h"
#include "support/FixturePlugins.h"
#include "support/MessagePump.h"

#include "processor/VantrelProcessor.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
    using testsupport::EditorAccess;
    using testsupport::FakePluginFormat;

    const char* const pairFile = "fake:pair";

    juce::PluginDescription fakeDescription (const juce::String& name, int uniqueId)
    {
        auto d = FakePluginFormat().describe();
        d.name = name;
        d.fileOrIdentifier = pairFile;
        d.uniqueId = d.deprecatedUid = uniqueId;
        return d;
    }

    /** A processor with the fake format registered beside VST3 (a file "fake:pair" holding
        "Pair Left" and "Pair Right"; each creation recorded by name) and its window. */
    struct Rig : testsupport::EditorRig
    {
        Rig()
        {
            format = new FakePluginFormat();
            format->filesHolding[pairFile] = { fakeDescription ("Pair Left", 11), fakeDescription ("Pair Right", 12) };
            format->factory = [names = created] (const juce::PluginDescription& d, juce::String&)
                -> std::unique_ptr<juce::AudioPluginInstance>
            {
                names->push_back (d.name);
                return std::make_unique<testsupport::FakePluginInstance> (nullptr, 4);
            };
            processor.formatManager.addFormat (format);
        }

        ~Rig()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            testsupport::pumpMessagesFor (20);
            close();
        }

        EditorAccess& open()
        {
            EditorRig::open();
            return *access;
        }

        /** The fake plug-in hosted at once, so that a result has something to keep or take out. */
        void hostFake()
        {
            processor.loadPlugin (format->describe(), Stereo, {}, {}, true);
            ASSERT_NE (processor.getInstance (0), nullptr);
            created->clear();
        }

        juce::String hostedFile() const
        {
            juce::PluginDescription d;

            if (auto* instance = processor.getInstance (0))
                instance->fillInPluginDescription (d);

            return d.fileOrIdentifier;
        }

        bool waitForInstance() const
        {
            return testsupport::pumpUntil ([this] { return processor.getInstance (0) != nullptr; }, 10000);
        }

        FakePluginFormat* format = nullptr;   // owned by the processor's format manager
        std::shared_ptr<std::vector<juce::String>> created = std::make_shared<std::vector<juce::String>>();
    };

    /** Entry 1 a real one-plug-in bundle, entry 2 the fake file of two, entry 3 a bundle whose
        module is not a binary. */
    PluginCatalogue sampleCatalogue()
    {
        PluginCatalogue c;
        c.entries.add ({ "VST3", testsupport::fixtureBundle ("Stereo").getFullPathName(), "VantrelFixture Stereo" });
        c.entries.add ({ "Fake", pairFile, "Pair" });
        c.entries.add ({ "VST3", testsupport::fixtureBundle ("Garbage").getFullPathName(), "VantrelFixture Garbage" });
        return c;
    }

    // The status box of the empty window (20, 202, 700, 86) in window pixels.
    const juce::Rectangle<int> statusArea { 24, 242, 840, 103 };

    juce::Colour brightestPixel (const juce::Image& image, juce::Rectangle<int> region)
    {
        juce::Colour best = juce::Colours::black;

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (auto c = probe::at (image, x, y); c.getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = c;

        return best;
    }
}

TEST (ChooserResults, EachIdThroughTheWindow)
{
    enum class Outcome { keeps, takesOut, loadsFixture, couldNotOpen, asksWhich };

    struct Case { int id; bool hostedBefore; Outcome outcome; };
    const Case cases[] = {
        { 0,       false, Outcome::keeps },          // dismissed
        { 0,       true,  Outcome::keeps },
        { -1,      true,  Outcome::keeps },
        { INT_MIN, true,  Outcome::keeps },
        { 100000,  false, Outcome::takesOut },       // nothing to take out: still nothing hosted
        { 100000,  true,  Outcome::takesOut },
        { 1,       false, Outcome::loadsFixture },
        { 1,       true,  Outcome::loadsFixture },
        { 2,       false, Outcome::asksWhich },
        { 2,       true,  Outcome::asksWhich },
        { 3,       false, Outcome::couldNotOpen },
        { 3,       true,  Outcome::couldNotOpen },   // the hosted plug-in stays
        { 4,       true,  Outcome::keeps },          // one past the end
        { 99999,   true,  Outcome::keeps },
        { 100001,  true,  Outcome::keeps },
    };

    const auto catalogue = sampleCatalogue();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("id " + juce::String (c.id) + (c.hostedBefore ? " with a plug-in" : " without a plug-in"));
        Rig rig;

        if (c.hostedBefore)
            rig.hostFake();

        auto& a = rig.open();
        a.setStatusLine ({});
        a.pluginMenuResult (c.id, catalogue);

        const bool menuOpened = a.menuLnf().menuWindow != nullptr;
        EXPECT_EQ (menuOpened, c.outcome == Outcome::asksWhich);
        EXPECT_EQ (a.statusLine() == "VantrelFixture Garbage could not be opened", c.outcome == Outcome::couldNotOpen);

        switch (c.outcome)
        {
            case Outcome::keeps:
            case Outcome::couldNotOpen:
            case Outcome::asksWhich:
                testsupport::pumpMessagesFor (30);
                EXPECT_EQ (rig.processor.pluginSet, c.hostedBefore);
                EXPECT_EQ (rig.processor.getInstance (0) != nullptr, c.hostedBefore);
                EXPECT_TRUE (rig.created->empty());
                break;

            case Outcome::takesOut:
                EXPECT_FALSE (rig.processor.pluginSet);
                EXPECT_EQ (rig.processor.getInstance (0), nullptr);
                EXPECT_EQ (a.pluginField().getButtonText(), "Choose a plugin...");
                break;

            case Outcome::loadsFixture:
                // The plug-in hosted before stays live until the new one arrives.
                EXPECT_TRUE (testsupport::pumpUntil ([&] { return rig.hostedFile() == catalogue.entries[0].fileOrIdentifier; }, 10000))
                    << rig.processor.getStatusText();
                EXPECT_EQ (rig.processor.mode, Stereo);
                break;
        }
    }
}

TEST (ChooserResults, OnePluginInTheFileLoadsInTheCurrentMode)
{
    const auto bundle = testsupport::fixtureBundle ("Stereo").getFullPathName();

    for (auto mode : { Stereo, DualMono })
    {
        SCOPED_TRACE (mode == Stereo ? "Stereo" : "Dual mono");
        Rig rig;
        rig.processor.setMode (mode);
        auto& a = rig.open();

        a.openPluginNamed ("VST3", bundle, "VantrelFixture Stereo");

        // Created through the message queue, not inside the menu's result.
        EXPECT_EQ (rig.processor.getInstance (0), nullptr);
        EXPECT_EQ (rig.processor.getStatusText(), "Loading...");

        ASSERT_TRUE (rig.waitForInstance()) << rig.processor.getStatusText();
        EXPECT_EQ (rig.processor.mode, mode);
        EXPECT_EQ (rig.processor.slotCount, mode == DualMono ? 2 : 1);
        EXPECT_EQ (rig.hostedFile(), bundle);
        EXPECT_NE (a.hostedEditor (0), nullptr);
        EXPECT_EQ (a.hostedEditor (1) != nullptr, mode == DualMono);
        EXPECT_EQ (a.pluginField().getButtonText(), rig.processor.getHostedPluginName());
        EXPECT_TRUE (rig.processor.getHostedPluginName().isNotEmpty());
    }
}

TEST (ChooserResults, SeveralPluginsInTheFileAskWhichInASecondMenu)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";

    Rig rig;
    rig.processor.setMode (DualMono);
    auto& a = rig.open();

    // Dismissed: nothing loads.
    a.openPluginNamed ("Fake", pairFile, "Pair");
    auto* popup = a.menuLnf().menuWindow.getComponent();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getNumChildComponents(), 2);
    popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    testsupport::pumpUntil ([&] { return a.menuLnf().menuWindow == nullptr; }, 2000);
    testsupport::pumpMessagesFor (30);
    EXPECT_FALSE (rig.processor.pluginSet);
    EXPECT_TRUE (rig.created->empty());

    // The items in the found order: the second one chosen loads that one, in the current mode.
    for (int item : { 2, 1 })
    {
        const juce::String expected = item == 1 ? "Pair Left" : "Pair Right";
        SCOPED_TRACE (expected);
        rig.created->clear();

        a.openPluginNamed ("Fake", pairFile, "Pair");
        popup = a.menuLnf().menuWindow.getComponent();
        ASSERT_NE (popup, nullptr);
        ASSERT_EQ (popup->getNumChildComponents(), 2);

        for (int i = 0; i < item; ++i)
            popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

        popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return rig.created->size() == 2; }, 5000));

        EXPECT_EQ (*rig.created, (std::vector<juce::String> { expected, expected }));   // two mono instances
        EXPECT_EQ (rig.processor.mode, DualMono);
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return rig.processor.slotCount == 2; }, 5000));
    }
}

TEST (ChooserResults, FileWithoutPluginsShowsWhyInTheWindow)
{
    Rig rig;
    auto& a = rig.open();
    auto& e = *rig.editor;

    const auto paintedStatus = [&]
    {
        return brightestPixel (probe::render (e.getWidth(), e.getHeight(), [&] (juce::Graphics& g) { e.paint (g); }), statusArea);
    };

    EXPECT_TRUE (probe::near (paintedStatus(), themePalette.textDim, 24)) << probe::hex (paintedStatus());

    // A bundle that cannot be opened, and one that was removed after the menu opened.
    for (const auto& path : { testsupport::fixtureBundle ("Garbage").getFullPathName(), juce::String ("/nonexistent/Gone.vst3") })
    {
        SCOPED_TRACE (path);
        a.setStatusLine ({});
        a.openPluginNamed ("VST3", path, "Broken One");

        EXPECT_EQ (a.statusLine(), "Broken One could not be opened");
        EXPECT_TRUE (probe::near (paintedStatus(), warningColour, 24)) << probe::hex (paintedStatus());
        EXPECT_FALSE (rig.processor.pluginSet);
        EXPECT_TRUE (rig.processor.getStatusText().isEmpty()) << "no load was started";
    }

    // The next change message of the processor puts its own status back.
    rig.processor.setMode (DualMono);
    testsupport::pumpMessagesFor (30);
    EXPECT_EQ (a.statusLine(), rig.processor.getStatusText());
}

TEST (ChooserResults, ResultsAfterTheWindowWentDoNothing)
{
    Rig rig;
    rig.hostFake();
    auto& a = rig.open();

    auto catalogue = std::make_shared<const PluginCatalogue> (sampleCatalogue());
    const std::weak_ptr<const PluginCatalogue> watched = catalogue;

    auto descriptions = std::make_shared<EditorAccess::Descriptions>();
    descriptions->add (new juce::PluginDescription (fakeDescription ("Pair Left", 11)));

    auto chooser = a.pluginMenuCallback (catalogue);
    auto choice = a.pluginChoiceCallback (descriptions);
    auto settings = a.settingsMenuCallback();
    catalogue.reset();
    EXPECT_FALSE (watched.expired()) << "the handler shares the catalogue";

    rig.close();

    for (int id : { 100000, 1, 2, 3 })
        chooser (id);

    choice (1);
    settings (shortcutsMenuItemId);
    testsupport::pumpMessagesFor (50);

    EXPECT_TRUE (rig.processor.pluginSet);
    EXPECT_EQ (rig.processor.getHostedPluginName(), "Fake Plugin");
    EXPECT_NE (rig.processor.getStatusText(), "Loading...");
    EXPECT_TRUE (rig.created->empty());

    chooser = nullptr;
    EXPECT_TRUE (watched.expired()) << "the catalogue goes with the last handler";
}

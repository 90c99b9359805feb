// Saved states kept on disk (tests/fuzz/corpus): real projects' states and states this build wrote
// in Stereo, in Dual mono and with no plug-in. Each is restored, checked for its mode, parameters,
// proxy names and hosted plug-in, then saved again and compared with the file byte for byte, so
// that any change of the format shows. The files name their plug-ins' bundles in "/usr/lib/vst3";
// the test points those at the bundles built here, and back again before comparing.
//
// VANTREL_WRITE_GOLDEN_STATES=<folder> makes the test that produces the files written by this build
// write them into that folder instead of being skipped.
#include "processor/Parameters.h"
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/FixturePlugins.h"
#include "support/FixtureStates.h"
#include "support/HostingProbes.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using testsupport::ProcessorAccess;

#ifndef VANTREL_CORPUS_DIR
 #error "VANTREL_CORPUS_DIR names the folder of saved states"
#endif

namespace
{
    const juce::String storedBundles = "/usr/lib/vst3/";

    /** Where the stored bundle names point in this build. */
    juce::StringPairArray bundleLocations()
    {
        juce::StringPairArray locations;
        locations.set (storedBundles + "Example Effect.vst3", VANTREL_TEST_BUNDLE);
        locations.set (storedBundles + "VantrelFixture ", juce::File (VANTREL_FIXTURE_DIR).getFullPathName() + "/VantrelFixture ");
        return locations;
    }

    /** The document text of a state block as copyXmlToBinary lays it out: a magic number, the
        text's length in bytes, the text and a terminating zero. */
    juce::String documentText (const juce::MemoryBlock& block)
    {
        if (block.getSize() <= 8)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                       juce::jmin (length, (int) block.getSize() - 8));
    }

    juce::MemoryBlock stateBlock (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        const auto utf8 = text.toRawUTF8();
        const auto size = strlen (utf8);
        out.writeInt ((int) size);
        out.write (utf8, size);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::String pointAtBuiltBundles (juce::String text)
    {
        const auto locations = bundleLocations();

        for (const auto& stored : locations.getAllKeys())
            text = text.replace (stored, locations[stored]);

        return text;
    }

    juce::String pointAtStoredBundles (juce::String text)
    {
        const auto locations = bundleLocations();

        for (const auto& stored : locations.getAllKeys())
            text = text.replace (locations[stored], stored);

        return text;
    }

    /** The value of every occurrence of an attribute replaced by its value in the reference,
        for what depends on the machine (file and scan times of the hosted bundle). */
    juce::String withAttributeFrom (juce::String text, const juce::String& reference, const juce::String& attribute)
    {
        const auto key = attribute + "=\"";
        const auto referenceValue = reference.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf ("\"", false, false);

        for (int from = text.indexOf (key); from >= 0; from = text.indexOf (from + 1, key))
        {
            const int valueStart = from + key.length();
            const int valueEnd = text.indexOfChar (valueStart, '"');
            text = text.substring (0, valueStart) + referenceValue + text.substring (valueEnd);
        }

        return text;
    }

    float rawValue (VantrelProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

    struct Golden
    {
        const char* file;
        int mode;
        float inMid, inSide, listen, bypass, ms;
        int slotCount;
        const char* firstProxyName;   // "a001" after the restore
        const char* secondSlotName;   // "b001"
        std::vector<const char*> fixtureTags; // the tag each hosted fixture instance shows
    };

    // The real states name a build of this plug-in itself as the hosted plug-in.
    const Golden goldens[] = {
        { "default-state",       0,   0.0f, 0.0f, 0, 0, 1, 0, "Mid 1", "Side 1", {} },
        { "stereo-hosted",       0, -20.4f, 0.0f, 0, 0, 1, 1, "Mid in", "Side 1", {} },
        { "dual-mono-hosted-lr", 1, -20.4f, 0.0f, 0, 0, 0, 2, "L: Mid in", "R: Mid in", {} },
        { "golden-stereo-fixture",    0, -3.0f, 0.0f, 0, 0, 1, 1, "Gain", "Side 1", { "golden stereo" } },
        { "golden-dual-mono-fixture", 1, 0.0f, 6.0f, 1, 0, 0, 2, "L: Gain", "R: Gain", { "golden mid", "golden side" } },
        { "golden-no-plugin",         1, 0.0f, -12.0f, 2, 1, 1, 0, "Mid 1", "Side 1", {} },
    };

    void setOwn (VantrelProcessor& p, const char* id, float plain) { testsupport::setOwnParameter (p, id, plain); }
}

TEST (GoldenStates, RestoreAsSavedAndSaveTheSameBytes)
{
    for (const auto& g : goldens)
    {
        SCOPED_TRACE (g.file);
        const auto file = juce::File (VANTREL_CORPUS_DIR).getChildFile (g.file);
        ASSERT_TRUE (file.existsAsFile());

        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored));
        const auto storedText = documentText (stored);
        ASSERT_TRUE (storedText.startsWith ("<?xml"));

        VantrelProcessor p;
        p.prepareToPlay (44100.0, 512);
        const auto restored = stateBlock (pointAtBuiltBundles (storedText));
        p.setStateInformation (restored.getData(), (int) restored.getSize());

        EXPECT_EQ (p.mode, g.mode);
        EXPECT_NEAR (rawValue (p, ParamIDs::inMid), g.inMid, 1.0e-4f);
        EXPECT_NEAR (rawValue (p, ParamIDs::inSide), g.inSide, 1.0e-4f);
        EXPECT_EQ (rawValue (p, ParamIDs::listen), g.listen);
        EXPECT_EQ (rawValue (p, ParamIDs::bypass), g.bypass);
        EXPECT_EQ (rawValue (p, ParamIDs::ms), g.ms);
        EXPECT_EQ (p.slotCount, g.slotCount) << p.getStatusText();
        EXPECT_EQ (p.getStatusText(), "");
        EXPECT_EQ (ProcessorAccess::getProxy (p, 0, 0)->getName (128), g.firstProxyName);
        EXPECT_EQ (ProcessorAccess::getProxy (p, 1, 0)->getName (128), g.secondSlotName);

        for (size_t i = 0; i < g.fixtureTags.size(); ++i)
        {
            auto* instance = p.getInstance ((int) i);
            ASSERT_NE (instance, nullptr);
            EXPECT_EQ (testsupport::fixtureTag (*instance), g.fixtureTags[i]);
        }

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        auto savedText = pointAtStoredBundles (documentText (saved));

        for (auto* volatileAttribute : { "fileTime", "infoUpdateTime" })
            savedText = withAttributeFrom (savedText, storedText, volatileAttribute);

        EXPECT_EQ (savedText, storedText);
        EXPECT_EQ (stateBlock (savedText), stored) << "the bytes around the document";
    }
}

// How the states this build wrote were made.
TEST (GoldenStates, WriteTheStatesOfThisBuild)
{
    const auto* folder = std::getenv ("VANTREL_WRITE_GOLDEN_STATES");

    if (folder == nullptr)
        GTEST_SKIP() << "set VANTREL_WRITE_GOLDEN_STATES to write them";

    const std::pair<const char*, std::function<void (VantrelProcessor&)>> recipes[] = {
        { "golden-stereo-fixture", [] (VantrelProcessor& p)
          {
              setOwn (p, ParamIDs::inMid, -3.0f);
              p.loadPlugin (testsupport::fixtureDescription ("Stereo"), Stereo,
                            testsupport::fixtureStateWithTag ("golden stereo"), {}, true);
          } },
        { "golden-dual-mono-fixture", [] (VantrelProcessor& p)
          {
              setOwn (p, ParamIDs::inSide, 6.0f);
              setOwn (p, ParamIDs::listen, 1.0f);
              setOwn (p, ParamIDs::ms, 0.0f);
              p.loadPlugin (testsupport::fixtureDescription ("Mono"), DualMono,
                            testsupport::fixtureStateWithTag ("golden mid", "Mono"),
                            testsupport::fixtureStateWithTag ("golden side", "Mono"), true);
          } },
        { "golden-no-plugin", [] (VantrelProcessor& p)
          {
              setOwn (p, ParamIDs::inSide, -12.0f);
              setOwn (p, ParamIDs::listen, 2.0f);
              setOwn (p, ParamIDs::bypass, 1.0f);
              p.setMode (DualMono);
          } },
    };

    for (const auto& [name, make] : recipes)
    {
        VantrelProcessor p;
        p.prepareToPlay (44100.0, 512);
        make (p);
        ASSERT_EQ (p.getStatusText(), "") << name;

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const auto block = stateBlock (pointAtStoredBundles (documentText (saved)));
        ASSERT_TRUE (juce::File (juce::String (folder)).getChildFile (name).replaceWithData (block.getData(), block.getSize()));
    }
}

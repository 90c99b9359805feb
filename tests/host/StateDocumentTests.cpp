// The saved-state document with a real plug-in hosted: its shape, the blocks it carries while a
// load runs or after one failed, and what a restore gives each hosted instance.
#include "processor/ProxyParam.h"
#include "processor/VantrelProcessor.h"
#include "support/FixturePlugins.h"
#include "support/FixtureStates.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using testsupport::ProcessorAccess;
using testsupport::fixtureDescription;
using testsupport::fixtureStateWithTag;
using testsupport::tagInFixtureState;

namespace
{
    // Goes through the public getStateInformation, so a test sees the bytes a host would get. The
    // result can be null, which is why each caller asserts on it before reading.
    std::unique_ptr<juce::XmlElement> savedDocument (VantrelProcessor& p)
    {
        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        return testsupport::fromStateBytes (bytes);
    }

    // Keeps document order and repeats, so comparing the array with a literal checks the order,
    // the number and the absence of further children in one step.
    juce::StringArray childTags (const juce::XmlElement& e)
    {
        juce::StringArray tags;
        for (auto* child : e.getChildIterator())
            tags.add (child->getTagName());
        return tags;
    }

    // The names come in stored order, so an equal array also means that no extra attribute was
    // written.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    // Asks the hosted instance itself rather than the processor's document. The slot must hold an
    // instance, as the pointer is used unchecked.
    juce::MemoryBlock liveState (VantrelProcessor& p, int slot)
    {
        juce::MemoryBlock block;
        p.getInstance (slot)->getStateInformation (block);
        return block;
    }

    /** The "STATE" element of a slot; fails the test when there is not exactly one. */
    const juce::XmlElement* stateElement (const juce::XmlElement& document, int slot)
    {
        const juce::XmlElement* found = nullptr;
        int count = 0;

        for (auto* child : document.getChildWithTagNameIterator ("STATE"))
        {
            // Compared as text, so a missing attribute reads as an empty string and matches no
            // slot, where an integer read would turn it into 0.
            if (child->getStringAttribute ("slot") == juce::String (slot))
            {
                found = child;
                ++count;
            }
        }

        // A function that returns a value cannot use ASSERT, so the count is only an EXPECT and
        // callers assert on the pointer. The element belongs to the document and is valid only as
        // long as that lives.
        EXPECT_EQ (count, 1) << "STATE elements for slot " << slot;
        return found;
    }

    /** The framework's MemoryBlock Base64 form: the byte count, a full stop, then
        (8 * count + 5) / 6 characters of its alphabet. */
    void expectFrameworkBase64Form (const juce::String& text, const juce::MemoryBlock& block)
    {
        // The alphabet contains the full stop too, so only the first one separates the count from
        // the data.
        const auto count = text.upToFirstOccurrenceOf (".", false, false);
        const auto chars = text.fromFirstOccurrenceOf (".", false, false);

        EXPECT_TRUE (count.containsOnly ("0123456789") && count.isNotEmpty()) << text;
        EXPECT_EQ (count.getLargeIntValue(), (juce::int64) block.getSize());
        // Six bits go into each character, rounded up: 3 bytes give (24 + 5) / 6 = 4 characters, 4
        // bytes give (32 + 5) / 6 = 6.
        EXPECT_EQ (chars.length(), (int) ((8 * block.getSize() + 5) / 6));
        EXPECT_TRUE (chars.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"));
        EXPECT_EQ (text, block.toBase64Encoding());
    }

    /** "N" entries: attributes k, i, name in this order, one per bound proxy, slot 0 first,
        named as the proxy is named. */
    void expectNameEntries (VantrelProcessor& p, const juce::XmlElement& names, int expectedCount)
    {
        // ASSERT in a helper leaves the helper only; the calling test carries on with its next
        // line.
        ASSERT_EQ (names.getNumChildElements(), expectedCount);

        // Starts below the first possible position, so that an entry for slot 0, index 0, which is
        // position 0, passes the check for a rising order.
        int previous = -1;
        for (auto* entry : names.getChildIterator())
        {
            ASSERT_EQ (entry->getTagName(), "N");
            // Checked before the values are read, because getIntAttribute returns 0 for a missing
            // attribute and would pass it off as slot 0 or index 0.
            ASSERT_EQ (attributeNames (*entry), (juce::StringArray { "k", "i", "name" }));

            const int k = entry->getIntAttribute ("k"), i = entry->getIntAttribute ("i");
            ASSERT_TRUE ((k == 0 || k == 1) && juce::isPositiveAndBelow (i, 128));
            // Position 127 is the last of slot 0 and 1 * 128 + 0 = 128 the first of slot 1.
            // Strictly rising positions also rule out duplicates, so 256 entries within the range
            // must cover both slots completely.
            EXPECT_GT (k * 128 + i, previous) << "entries in slot and index order";
            previous = k * 128 + i;

            // Compares with the proxies as they are now, so the helper has to run before another
            // load or mode switch changes what they are bound to.
            EXPECT_TRUE (ProcessorAccess::getProxy (p, k, i)->isBound());
            EXPECT_EQ (entry->getStringAttribute ("name"), ProcessorAccess::getProxy (p, k, i)->getName (1024));
        }
    }
}

TEST (StateDocument, StereoWithPluginHasEveryPartInOrder)
{
    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Stereo"), Stereo, fixtureStateWithTag ("stereo-tag"), {}, true);
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();

    auto doc = savedDocument (p);
    ASSERT_NE (doc, nullptr);

    EXPECT_EQ (doc->getTagName(), "VANTREL");
    EXPECT_EQ (attributeNames (*doc), (juce::StringArray { "version", "mode" }));
    EXPECT_EQ (doc->getStringAttribute ("version"), "1");
    EXPECT_EQ (doc->getStringAttribute ("mode"), "0");
    EXPECT_EQ (childTags (*doc), (juce::StringArray { "PARAMS", "PLUGIN", "STATE", "NAMES" }));

    // The second argument false makes the order of attributes count as well, so the element must
    // match the description's own XML exactly.
    EXPECT_TRUE (doc->getChildByName ("PLUGIN")->isEquivalentTo (ProcessorAccess::currentDescription (p).createXml().get(), false));

    auto* state = stateElement (*doc, 0);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (attributeNames (*state), (juce::StringArray { "slot" }));
    // The live state is read again after the save and must give the same text, which holds because
    // nothing changes the instance in between.
    expectFrameworkBase64Form (state->getAllSubText(), liveState (p, 0));
    EXPECT_EQ (tagInFixtureState (testsupport::stateBlockOf (*state)), "stereo-tag");

    // One entry per bound proxy: the fixture's first 128 parameters, without prefixes.
    auto* names = doc->getChildByName ("NAMES");
    expectNameEntries (p, *names, 128);
    EXPECT_EQ (names->getChildElement (0)->getStringAttribute ("name"), "Gain");
    EXPECT_EQ (names->getChildElement (3)->getStringAttribute ("name"), "Tag");
    // The fixture counts its parameters from 1 and the entries count from 0, so entry 127 is
    // "Param 128".
    EXPECT_EQ (names->getChildElement (127)->getStringAttribute ("name"), "Param 128");
}

TEST (StateDocument, DualMonoWritesBothSlotsAndBothSetsOfNames)
{
    VantrelProcessor p;
    // The first block goes to slot 0 and the second to slot 1. Different tags make a swap of the
    // two visible in the loop below.
    p.loadPlugin (fixtureDescription ("Stereo"), DualMono, fixtureStateWithTag ("mid-tag"),
                  fixtureStateWithTag ("side-tag"), true);
    ASSERT_EQ (p.slotCount, 2) << p.getStatusText();

    auto doc = savedDocument (p);
    ASSERT_NE (doc, nullptr);

    EXPECT_EQ (attributeNames (*doc), (juce::StringArray { "version", "mode" }));
    EXPECT_EQ (doc->getStringAttribute ("mode"), "1");
    EXPECT_EQ (childTags (*doc), (juce::StringArray { "PARAMS", "PLUGIN", "STATE", "STATE", "NAMES" }));
    // Elements 0 and 1 are PARAMS and PLUGIN, so the two blocks sit at 2 and 3, in slot order.
    EXPECT_EQ (doc->getChildElement (2)->getStringAttribute ("slot"), "0");
    EXPECT_EQ (doc->getChildElement (3)->getStringAttribute ("slot"), "1");

    const char* tags[] = { "mid-tag", "side-tag" };
    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE (slot);
        auto* state = stateElement (*doc, slot);
        ASSERT_NE (state, nullptr);
        expectFrameworkBase64Form (state->getAllSubText(), liveState (p, slot));
        EXPECT_EQ (tagInFixtureState (testsupport::stateBlockOf (*state)), tags[slot]);
    }

    auto* names = doc->getChildByName ("NAMES");
    expectNameEntries (p, *names, 256);
    EXPECT_EQ (names->getChildElement (0)->getStringAttribute ("name"), "Mid: Gain");
    // Entry 128 follows the 128 entries of slot 0 and is therefore the first of slot 1, where the
    // index starts again at 0.
    EXPECT_EQ (names->getChildElement (128)->getStringAttribute ("name"), "Side: Gain");
    EXPECT_EQ (names->getChildElement (128)->getStringAttribute ("k"), "1");
    EXPECT_EQ (names->getChildElement (128)->getStringAttribute ("i"), "0");
}

TEST (StateDocument, FailedLoadWritesTheChoiceAndTheBlocksItWasGiven)
{
    // 5.1 only: no layout in either mode. Slot 0 gets no block, so only slot 1's is written.
    const auto given = fixtureStateWithTag ("kept-for-the-project");

    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Surround"), DualMono, {}, given, true);
    // Not loading and no slots, taken together, mean that the load has ended without an instance,
    // not that it is still under way.
    ASSERT_FALSE (ProcessorAccess::loading (p));
    ASSERT_EQ (p.slotCount, 0);

    auto doc = savedDocument (p);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getStringAttribute ("mode"), "1");
    EXPECT_EQ (childTags (*doc), (juce::StringArray { "PARAMS", "PLUGIN", "STATE", "NAMES" }));
    EXPECT_EQ (doc->getChildByName ("PLUGIN")->getStringAttribute ("file"),
               testsupport::fixtureBundle ("Surround").getFullPathName());

    // The block keeps the slot number it was given, although it is the only one in the document.
    auto* state = stateElement (*doc, 1);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getAllSubText(), given.toBase64Encoding());
    // With no instance there is no bound proxy, but the NAMES element itself is still written,
    // empty.
    EXPECT_EQ (doc->getChildByName ("NAMES")->getNumChildElements(), 0);
}

TEST (StateDocument, WhileAModeSwitchReloadsTheBlocksAreThoseOfTheReload)
{
    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Stereo"), Stereo, fixtureStateWithTag ("before-switch"), {}, true);
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();

    p.setMode (DualMono);
    // No messages are pumped between the switch and the end of the test, so the document is saved
    // in the middle of the reload.
    ASSERT_TRUE (ProcessorAccess::loading (p));
    ASSERT_NE (p.getInstance (0), nullptr) << "the old instance keeps running during the reload";

    // A change of the live instance after the switch belongs to neither reloaded instance.
    testsupport::setFixtureTag (*p.getInstance (0), "changed-after-switch");

    auto doc = savedDocument (p);
    ASSERT_NE (doc, nullptr);
    // The mode and the blocks already describe the target of the switch: two STATE elements while
    // one instance is live.
    EXPECT_EQ (doc->getStringAttribute ("mode"), "1");
    EXPECT_EQ (childTags (*doc), (juce::StringArray { "PARAMS", "PLUGIN", "STATE", "STATE", "NAMES" }));

    for (int slot = 0; slot < 2; ++slot)
    {
        auto* state = stateElement (*doc, slot);
        ASSERT_NE (state, nullptr);
        // Going from one instance to two hands the single saved state to both slots, so both
        // pending blocks carry the same tag.
        EXPECT_EQ (state->getAllSubText(), ProcessorAccess::pending (p).states[(size_t) slot].toBase64Encoding());
        EXPECT_EQ (tagInFixtureState (testsupport::stateBlockOf (*state)), "before-switch") << "slot " << slot;
    }

    // The names are still those of the live instance.
    expectNameEntries (p, *doc->getChildByName ("NAMES"), 128);

    // Lets the reload run to its end, which shows that saving in the middle of it did not disturb
    // it.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (p); }, 10000));
    EXPECT_EQ (p.slotCount, 2) << p.getStatusText();
}

// Which hosted instance receives which saved block, with a plug-in that loads.
TEST (StateDocument, RestoreGivesEachLiveSlotItsBlock)
{
    const auto tagA = fixtureStateWithTag ("block-a");
    const auto tagB = fixtureStateWithTag ("block-b");
    const auto description = fixtureDescription ("Stereo");

    struct Case
    {
        const char* what;
        juce::String mode;
        juce::String states;        // STATE elements
        int slotCount;
        // Only the first slotCount entries are compared; the second is a filler in the one-slot
        // cases.
        const char* tags[2];        // tags of the live instances; "" is the fixture's own default
        int savedStates;            // STATE elements written afterwards
    };

    // The attribute is passed as raw text with its leading space, so an empty string gives a plain
    // STATE element. The Base64 alphabet has no character that XML would need escaped.
    auto element = [] (const char* slotAttribute, const juce::MemoryBlock& block)
    {
        return juce::String ("<STATE") + slotAttribute + ">" + block.toBase64Encoding() + "</STATE>";
    };

    // In the bad count case the text claims 99999 bytes, but four characters hold only 3. The
    // block is dropped and the good one before it for the same slot stays in force.
    const Case cases[] = {
        { "a block for a slot the mode has not", "0", element (" slot=\"0\"", tagA) + element (" slot=\"1\"", tagB), 1, { "block-a", "" }, 1 },
        { "no slot attribute counts as slot 0", "0", element ("", tagB), 1, { "block-b", "" }, 1 },
        { "slot text that is no number counts as 0", "0", element (" slot=\"x\"", tagB), 1, { "block-b", "" }, 1 },
        { "only the second slot's block", "1", element (" slot=\"1\"", tagB), 2, { "", "block-b" }, 2 },
        { "out-of-range slots are skipped", "1", element (" slot=\"2\"", tagA) + element (" slot=\"-1\"", tagA), 2, { "", "" }, 2 },
        { "a later block replaces an earlier", "1", element (" slot=\"1\"", tagA) + element (" slot=\"1\"", tagB), 2, { "", "block-b" }, 2 },
        { "a block with a bad count is skipped", "1", element (" slot=\"1\"", tagB) + "<STATE slot=\"1\">99999.AAAA</STATE>", 2, { "", "block-b" }, 2 },
        { "mode out of range means Stereo", "7", element (" slot=\"0\"", tagA), 1, { "block-a", "" }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // PARAMS and NAMES are left out, so these cases also restore documents without them. The
        // description is written without an XML header, since one is allowed only at the very
        // start of a document.
        const auto text = "<VANTREL version=\"1\" mode=\"" + c.mode + "\">"
                        + description.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                        + c.states + "</VANTREL>";
        const auto bytes = testsupport::toStateBytes (*juce::parseXML (text));

        // A new processor for each case, so that no instance or block of the previous one can
        // satisfy the checks.
        VantrelProcessor p;
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());

        // On the message thread a VST3 plug-in is live when the restore returns.
        ASSERT_EQ (p.slotCount, c.slotCount) << p.getStatusText();
        for (int slot = 0; slot < c.slotCount; ++slot)
            EXPECT_EQ (testsupport::fixtureTag (*p.getInstance (slot)), juce::String (c.tags[slot])) << "slot " << slot;

        // A successful load drops the blocks it was given: only the live instances' states remain.
        auto doc = savedDocument (p);
        // The 3 are PARAMS, PLUGIN and NAMES. With two live slots the document has 5 children,
        // which leaves 2 STATE elements.
        EXPECT_EQ (doc->getNumChildElements() - 3, c.savedStates);
    }
}

// The plug-in part of a document saved on another thread is one consistent picture, however the
// message thread exchanges instances meanwhile.
TEST (StateDocument, SavedFromAnotherThreadWhileModesSwitchEachDocumentIsConsistent)
{
    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Stereo"), Stereo, fixtureStateWithTag ("steady"), {}, true);
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();

    std::atomic<bool> stop { false };
    // Only the saving thread touches this until it has been joined, and the checks read it
    // afterwards, so it needs no lock.
    std::vector<juce::MemoryBlock> saved;

    std::thread hostThread ([&]
    {
        while (! stop)
        {
            juce::MemoryBlock bytes;
            p.getStateInformation (bytes);
            saved.push_back (std::move (bytes));
        }
    });

    const auto end = juce::Time::getMillisecondCounter() + 1500;
    for (int i = 0; juce::Time::getMillisecondCounter() < end; ++i)
    {
        // The processor starts in Stereo and the first pass asks for DualMono, so every pass
        // requests a real change of mode.
        p.setMode (i % 2 == 0 ? DualMono : Stereo);
        testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (p); }, 5000);
        // Pauses of 0, 1 and 2 ms in turn shift the switches against the saves, so that saves fall
        // at different points of an exchange.
        testsupport::pumpMessagesFor (i % 3);
    }

    stop = true;
    std::atomic<bool> joined { false };
    // A plain join here would block the message thread, and a save waiting for that thread could
    // then never end. The helper thread joins while this one keeps pumping.
    std::thread joiner ([&] { hostThread.join(); joined = true; });
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return joined.load(); }, 10000));
    joiner.join();

    // Without enough documents the loop below would pass while having checked little or nothing.
    ASSERT_GT (saved.size(), 10u);

    std::map<juce::String, juce::String> tagOfText; // decoding each distinct block once
    for (const auto& bytes : saved)
    {
        auto doc = testsupport::fromStateBytes (bytes);
        ASSERT_NE (doc, nullptr);

        auto* names = doc->getChildByName ("NAMES");
        ASSERT_NE (names, nullptr);
        const int n = names->getNumChildElements();
        ASSERT_TRUE (n == 128 || n == 256) << n << " names: an exchange was seen half done";

        // All entries of one document come from one live set: prefixes only with two instances.
        const juce::String expectedFirst = n == 128 ? "Gain" : "Mid: Gain";
        EXPECT_EQ (names->getChildElement (0)->getStringAttribute ("name"), expectedFirst);

        // The number of blocks is not compared with the number of names: during a reload to
        // DualMono a document rightly has two blocks and 128 names.
        for (auto* state : doc->getChildWithTagNameIterator ("STATE"))
        {
            const auto text = state->getAllSubText();
            if (tagOfText.count (text) == 0)
                tagOfText[text] = tagInFixtureState (testsupport::stateBlockOf (*state));
            // Each switch carries the state of the running instance over, so the tag must survive
            // them all. Another tag would mean that a block was lost or mixed up on the way.
            EXPECT_EQ (tagOfText[text], "steady");
        }
    }
}

// The saved state never waits for the slot lock, which the audio thread may hold for a whole block.
TEST (StateDocument, SavingDoesNotTakeTheSlotLock)
{
    VantrelProcessor p;
    p.loadPlugin (fixtureDescription ("Stereo"), Stereo, {}, {}, true);
    ASSERT_EQ (p.slotCount, 1) << p.getStatusText();

    std::atomic<bool> locked { false }, saved { false };

    std::thread audioThread ([&]
    {
        const juce::SpinLock::ScopedLockType lock (ProcessorAccess::slotLock (p));
        locked = true;
        // The time limits build on each other. If saving did wait for the lock, the check below
        // would fail after 4 s, the lock would be released at 5 s, and both threads could still be
        // joined within the following 10 s.
        const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
        while (! saved && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (1);
    });

    std::thread hostThread ([&]
    {
        // The save may start only once the lock is held; an earlier one could finish without ever
        // meeting it.
        while (! locked)
            juce::Thread::sleep (1);
        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        saved = true;
    });

    // An EXPECT, because leaving the test here would destroy two threads that are still joinable,
    // which ends the whole program.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return saved.load(); }, 4000)) << "saving waited for the slot lock";

    std::atomic<bool> joined { false };
    std::thread joiner ([&] { audioThread.join(); hostThread.join(); joined = true; });
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return joined.load(); }, 10000));
    joiner.join();
}

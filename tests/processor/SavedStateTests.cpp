/*
 * Saves and restores the processor's state and checks what survives, including input that has to
 * be refused whole. States are built as XML in the framework's binary wrapper and passed to
 * setStateInformation; the outcome is read from parameters, mode, names, pending blocks and a
 * newly saved state. Parameters and names apply during the call on whichever thread makes it,
 * while the plug-in step, which also sets the mode, belongs to the message thread. Tests that
 * restore from another thread or wait for a load therefore pump messages before they check that
 * step.
 */
#include "processor/ProxyParam.h"
#include "processor/StateFormat.h"
#include "processor/VantrelProcessor.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

using testsupport::ProcessorAccess;

namespace
{
    // Parses the text and lets the framework write it again, so the bytes can differ from the text
    // given. Text that does not parse yields an empty block without a failure, so cases that
    // depend on malformed or exact text use binaryXml instead.
    juce::MemoryBlock toStateBlock (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        auto xml = juce::parseXML (xmlText);
        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    /** A state block as copyXmlToBinary lays it out, around text that need not be valid XML. */
    juce::MemoryBlock binaryXml (const std::string& text)
    {
        juce::MemoryOutputStream out;
        // The stream writes integers in little-endian order on every machine, so the header's
        // bytes do not depend on where the test runs.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size() + 1);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    std::string repeated (const std::string& piece, int times)
    {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += piece;
        return result;
    }

    // Goes through the same binary form a host would store. The result is null when the saved
    // bytes hold no readable XML, so callers check it before use.
    std::unique_ptr<juce::XmlElement> savedXml (VantrelProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Reads the value in the parameter's own units, such as -6 for in_mid, and not the 0 to 1
    // value a host sees. The id has to name an existing parameter, because the pointer is used
    // unchecked.
    float rawValue (VantrelProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
}

// With no plug-in chosen, PARAMS is the only child: no PLUGIN, STATE or NAMES element is written.
TEST (SavedState, WithoutPluginHoldsOnlyRootAndParameters)
{
    VantrelProcessor p;
    auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "VANTREL");
    // The counts are asserted first because the attributes and the child are then read by index.
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getAttributeValue (0), "1");
    EXPECT_EQ (xml->getAttributeName (1), "mode");
    EXPECT_EQ (xml->getAttributeValue (1), "0");
    ASSERT_EQ (xml->getNumChildElements(), 1);

    auto* params = xml->getChildElement (0);
    EXPECT_EQ (params->getTagName(), "PARAMS");
    EXPECT_EQ (params->getNumChildElements(), 7);

    for (auto* param : params->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_TRUE (param->hasAttribute ("id"));
        EXPECT_TRUE (param->hasAttribute ("value"));
    }
}

TEST (SavedState, OwnParametersRoundTrip)
{
    VantrelProcessor source;
    // These calls take the normalized value from 0 to 1, while the comparison at the end reads
    // real values. The two parameters left untouched check that values nobody set come through as
    // well.
    source.apvts.getParameter ("in_mid")->setValueNotifyingHost (0.25f);
    source.apvts.getParameter ("out_side")->setValueNotifyingHost (0.9f);
    source.apvts.getParameter ("listen")->setValueNotifyingHost (1.0f);
    source.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    source.apvts.getParameter ("ms")->setValueNotifyingHost (0.0f);

    juce::MemoryBlock block;
    source.getStateInformation (block);

    VantrelProcessor restored;
    // The comparison below is exact, so the saved text has to carry enough digits to give back the
    // same float.
    restored.setStateInformation (block.getData(), (int) block.getSize());

    for (auto* id : { "in_mid", "in_side", "out_mid", "out_side", "listen", "bypass", "ms" })
        EXPECT_EQ (rawValue (restored, id), rawValue (source, id)) << id;
}

// Every entry is a state a project file might hold; none may crash or leave the processor unusable.
TEST (SavedState, BadStatesHaveClearOutcomes)
{
    const juce::String params = R"(<PARAMS><PARAM id="in_mid" value="-6.0"/></PARAMS>)";

    // For a refused state the expected mode is 0 and in_mid is 0, the values of a new processor: a
    // refusal must not apply any part of the state.
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool accepted;         // stateSetTime is set and the parameters apply
        int expectedMode;
        float expectedInMid;
    };

    auto block = [] (const void* data, size_t size) { return juce::MemoryBlock (data, size); };
    // The array contains a zero byte in the middle, so its length is taken with sizeof; a string
    // function would stop there.
    const char randomBytes[] = "\x13\x37\xfe\xff\x00\x01garbage\x80\x81";
    auto good = toStateBlock ("<VANTREL version=\"1\" mode=\"1\">" + params + "</VANTREL>");
    // Half of a good block still begins with a valid header but ends in the middle of the XML.
    auto truncated = block (good.getData(), good.getSize() / 2);

    std::vector<Case> cases;
    cases.push_back ({ "empty", {}, false, 0, 0.0f });
    cases.push_back ({ "random bytes", block (randomBytes, sizeof (randomBytes)), false, 0, 0.0f });
    cases.push_back ({ "truncated XML", truncated, false, 0, 0.0f });
    cases.push_back ({ "foreign root", toStateBlock ("<OTHER mode=\"1\">" + params + "</OTHER>"), false, 0, 0.0f });
    cases.push_back ({ "lower-case tags", toStateBlock (R"(<vantrel mode="1"><params><PARAM id="in_mid" value="-6.0"/></params></vantrel>)"), true, 1, -6.0f });
    // Only 1 selects Dual mono. Other numbers and text fall back to Stereo, and the rest of the
    // state still applies.
    cases.push_back ({ "mode 2 means Stereo", toStateBlock ("<VANTREL mode=\"2\">" + params + "</VANTREL>"), true, 0, -6.0f });
    cases.push_back ({ "mode -1 means Stereo", toStateBlock ("<VANTREL mode=\"-1\">" + params + "</VANTREL>"), true, 0, -6.0f });
    cases.push_back ({ "mode text", toStateBlock ("<VANTREL mode=\"dual\">" + params + "</VANTREL>"), true, 0, -6.0f });
    // The mode applies without a parameter element, and in_mid stays at 0.
    cases.push_back ({ "no PARAMS", toStateBlock ("<VANTREL mode=\"1\"/>"), true, 1, 0.0f });
    // One unusable value does not refuse the state: it is accepted, and just that parameter keeps
    // what it had.
    cases.push_back ({ "value not a number", toStateBlock (R"(<VANTREL><PARAMS><PARAM id="in_mid" value="nan"/></PARAMS></VANTREL>)"), true, 0, 0.0f });
    cases.push_back ({ "value infinite", toStateBlock (R"(<VANTREL><PARAMS><PARAM id="in_mid" value="inf"/></PARAMS></VANTREL>)"), true, 0, 0.0f });
    // A finite value beyond the range is not ignored like the two above but limited, here from 500
    // to the upper end at 12.
    cases.push_back ({ "value out of range", toStateBlock (R"(<VANTREL><PARAMS><PARAM id="in_mid" value="500"/></PARAMS></VANTREL>)"), true, 0, 12.0f });
    // A plug-in that cannot be found does not undo the state: mode and parameters apply, and no
    // slot is filled.
    cases.push_back ({ "unknown plug-in", toStateBlock ("<VANTREL mode=\"0\">" + params + R"(<PLUGIN name="Nope" format="VST3" file="/nonexistent/Nope.vst3" uniqueId="1234"/></VANTREL>)"), true, 0, -6.0f });
    cases.push_back ({ "plug-in of an unknown format", toStateBlock ("<VANTREL mode=\"1\">" + params + R"(<PLUGIN name="Nope" format="Imaginary" file="nope"/></VANTREL>)"), true, 1, -6.0f });
    cases.push_back ({ "not UTF-8", binaryXml (std::string ("<VANTREL mode=\"1\"><PARAMS>") + "\xff"), false, 0, 0.0f });
    cases.push_back ({ "processing instruction in a text", binaryXml ("<VANTREL mode=\"1\"><STATE>abc<?p?>def</STATE></VANTREL>"), false, 0, 0.0f });
    // The parser calls itself for each nested element, so 200000 levels could use up the stack.
    // The state has to be refused before it is parsed.
    cases.push_back ({ "nested far too deep", binaryXml ("<VANTREL mode=\"1\">" + repeated ("<a>", 200000)), false, 0, 0.0f });
    // Without a PLUGIN element the state block and the names have nothing to belong to; the
    // parameters apply as usual.
    cases.push_back ({ "STATE without PLUGIN", toStateBlock ("<VANTREL>" + params + R"(<STATE slot="0">3.abcd</STATE><NAMES><N k="0" i="0" name="x"/></NAMES></VANTREL>)"), true, 0, -6.0f });

    // What the framework's parser recurses on without end, or reads differently from a plain
    // scan: refused before it gets there.
    const std::string selfReferringEntity = R"(<!DOCTYPE VANTREL [<!ENTITY e "&&e;">]>)";
    // A valid beginning with mode 1 and in_mid at -6, left open for each case to continue. If one
    // of the refused states below were applied even in part, the mode or the parameter would show
    // it.
    const std::string deep = "<VANTREL mode=\"1\">" + params.toStdString();
    cases.push_back ({ "self-referring entity in a text", binaryXml (selfReferringEntity + "<VANTREL mode=\"1\"><STATE slot=\"0\">&e;</STATE></VANTREL>"), false, 0, 0.0f });
    cases.push_back ({ "self-referring entity in an attribute", binaryXml (selfReferringEntity + "<VANTREL mode=\"&e;\"/>"), false, 0, 0.0f });
    // A document type is refused even when it declares nothing, so the check need not judge what
    // one contains.
    cases.push_back ({ "document type without entities", binaryXml ("<!DOCTYPE VANTREL><VANTREL mode=\"1\">" + params.toStdString() + "</VANTREL>"), false, 0, 0.0f });
    cases.push_back ({ "entity declaration inside the document", binaryXml (deep + "<!ENTITY e \"x\"></VANTREL>"), false, 0, 0.0f });
    cases.push_back ({ "unknown entity", binaryXml (deep + "<NAMES><N k=\"0\" i=\"0\" name=\"&e;\"/></NAMES></VANTREL>"), false, 0, 0.0f });
    // A scan that took the quoted text for the end of a tag would count each element as closed and
    // see a shallow document, while the parser would go 100000 levels down. The comment and CDATA
    // cases below do the same with a closing tag.
    cases.push_back ({ "nesting hidden by \"/>\" in quoted values", binaryXml (deep + repeated ("<a v=\"/>\">", 100000)), false, 0, 0.0f });
    cases.push_back ({ "nesting hidden by \"</\" in comments", binaryXml (deep + repeated ("<a><!-- </a> -->", 100000)), false, 0, 0.0f });
    cases.push_back ({ "nesting hidden by \"</\" in CDATA", binaryXml (deep + repeated ("<a><![CDATA[</a>]]>", 100000)), false, 0, 0.0f });
    cases.push_back ({ "nesting hidden by a reference that runs past its quote", binaryXml (deep + "<a v=\"&x\" ;\">" + repeated ("<a>", 100000)), false, 0, 0.0f });
    cases.push_back ({ "nesting hidden after a malformed tag", binaryXml (deep + "<a \"x>" + repeated ("<a>", 100000)), false, 0, 0.0f });
    // The literal is split in two because the letter a is also a hexadecimal digit and would
    // otherwise become part of the escape before it.
    cases.push_back ({ "nesting hidden by overlong UTF-8 for \"<\"", binaryXml (deep + repeated ("\xc0\xbc" "a>", 100000) + "</VANTREL>"), false, 0, 0.0f });
    cases.push_back ({ "UTF-8 surrogate", binaryXml (deep + "\xed\xa0\x80</VANTREL>"), false, 0, 0.0f });
    // The root counts as a level: with 32 elements inside it the depth is 33, which is refused,
    // while the 31 in the next case make 32, the deepest accepted.
    cases.push_back ({ "one level deeper than saved states may nest", binaryXml (deep + repeated ("<a>", 32) + repeated ("</a>", 32) + "</VANTREL>"), false, 0, 0.0f });
    cases.push_back ({ "nested as deep as saved states may nest", binaryXml (deep + repeated ("<a>", 31) + repeated ("</a>", 31) + "</VANTREL>"), true, 1, -6.0f });
    // Each group of 100 would exceed the depth limit if it were counted as elements. Inside a
    // comment, a quoted value or CDATA it is plain text, so the state has to be accepted.
    cases.push_back ({ "markup-looking text in a shallow state", binaryXml (deep + "<!-- " + repeated ("<a>", 100) + " --><a v=\"" + repeated ("<a>", 100) + "\"/><![CDATA[" + repeated ("<a>", 100) + "]]></VANTREL>"), true, 1, -6.0f });
    // Named, decimal and hexadecimal references all have to pass, since a plug-in's parameter
    // names may contain such characters and must not make a saved state unreadable.
    cases.push_back ({ "references of every kind the framework writes", binaryXml (deep + "<NAMES><N k=\"0\" i=\"0\" name=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;\"/></NAMES></VANTREL>"), true, 1, -6.0f });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VantrelProcessor p;
        // Prepared before the restore, so the state arrives at a processor that is ready to play,
        // and processBlock below has its sample rate and block size.
        p.prepareToPlay (44100.0, 128);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        // Gives work posted to the message thread time to run, so the checks see the final state
        // and not one still changing.
        testsupport::pumpMessagesFor (20);

        // A non-zero time is the sign that the state was accepted; a refused one leaves it at 0.
        EXPECT_EQ (ProcessorAccess::stateSetTime (p).load() != 0, c.accepted);
        EXPECT_EQ (p.mode, c.expectedMode);
        EXPECT_FLOAT_EQ (rawValue (p, "in_mid"), c.expectedInMid);
        EXPECT_EQ (p.slotCount, 0);

        // Still usable: processes finite audio and saves a state of its own.
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        p.processBlock (buffer, midi);
        // An assertion, so the first sample that is not finite ends the test instead of reporting
        // up to 256 of them.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

        auto xml = savedXml (p);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "VANTREL");
    }
}

TEST (SavedState, FailedPluginKeepsChoiceAndStatus)
{
    VantrelProcessor p;
    auto state = toStateBlock (R"(<VANTREL mode="1"><PLUGIN name="Ghost" format="Imaginary" file="ghost"/><STATE slot="0">3.abcd</STATE></VANTREL>)");
    p.setStateInformation (state.getData(), (int) state.getSize());

    // The load finishes through the message thread even when it fails, so the status is read only
    // after loading has ended.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (p); }));
    EXPECT_TRUE (p.pluginSet);
    EXPECT_EQ (p.getHostedPluginName(), "Ghost");
    // The text is the plug-in's name, a space and the message for the failed load.
    EXPECT_EQ (p.getStatusText(), "Ghost No compatible plug-in format exists for this plug-in");
    // The mode from the state holds although the plug-in did not load.
    EXPECT_EQ (p.mode, DualMono);

    // The failed choice and its state block stay in the project.
    auto xml = savedXml (p);
    ASSERT_NE (xml->getChildByName ("PLUGIN"), nullptr);
    auto* saved = xml->getChildByName ("STATE");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getAllSubText(), "3.abcd");
    ASSERT_NE (xml->getChildByName ("NAMES"), nullptr);
    // A failed plug-in still gets its NAMES element, but with no entries in it.
    EXPECT_EQ (xml->getChildByName ("NAMES")->getNumChildElements(), 0);
}

TEST (SavedState, StateBlockTextIsDecodedOnlyWhenItsCountIsPlausible)
{
    const juce::MemoryBlock threeBytes ("abc", 3);
    // The encoding begins with the number of bytes and a full stop, followed by the characters
    // that hold the data. The cases below vary that count and its form.
    const auto encoded = threeBytes.toBase64Encoding();
    ASSERT_EQ (encoded.upToFirstOccurrenceOf (".", false, false), "3");

    // The text is a bare pointer, and in the first row it points into the encoded string, which
    // therefore has to stay unchanged until the loop is done.
    struct Case { const char* text; bool decoded; size_t size; };
    // Each character carries six bits, so four hold 24 bits or three bytes: a count of 3 is
    // plausible and 4 is not. Counts of two billion or of eleven digits fail for the same reason,
    // and 0 with no characters is a valid empty block.
    const Case cases[] = {
        { encoded.toRawUTF8(), true, 3 },
        { "0.", true, 0 },
        { "-1.abcd", false, 0 },
        { "2000000000.abcd", false, 0 },
        { "99999999999.abcd", false, 0 },   // eleven digits
        { "12a.abcd", false, 0 },
        { "+3.abcd", false, 0 },
        { "3abcd", false, 0 },               // no full stop
        { ".abcd", false, 0 },
        { "4.abcd", false, 0 },              // four characters hold three bytes at most
        { "3.ab$cd", true, 3 },              // foreign characters are skipped, the size stays
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Starts with eight bytes of older content, so a refusal can be seen to leave the size at
        // 8, while a success, even of an empty block, replaces it.
        juce::MemoryBlock result ("previous", 8);
        EXPECT_EQ (StateFormat::decodeStateBlock (c.text, result), c.decoded);
        EXPECT_EQ (result.getSize(), c.decoded ? c.size : 8u);
    }

    // The table compares only sizes, so the bytes themselves are checked once here.
    juce::MemoryBlock result;
    ASSERT_TRUE (StateFormat::decodeStateBlock (encoded, result));
    EXPECT_EQ (result, threeBytes);
}

// Slot 1 is given twice and keeps the second block. The element without a slot counts as slot 0;
// the two later blocks for slot 0 have impossible counts and do not replace it. Slot 5 does not
// exist and is passed over.
TEST (SavedState, StateElementsPerSlotLaterReplacesEarlierAndBadCountsAreSkipped)
{
    const juce::MemoryBlock first ("first block", 11), second ("2nd", 3);
    auto state = toStateBlock ("<VANTREL mode=\"1\"><PLUGIN name=\"Ghost\" format=\"Imaginary\" file=\"g\"/>"
                               "<STATE slot=\"1\">" + first.toBase64Encoding() + "</STATE>"
                               "<STATE slot=\"1\">" + second.toBase64Encoding() + "</STATE>"
                               "<STATE>" + first.toBase64Encoding() + "</STATE>"
                               "<STATE>-1.abc</STATE>"
                               "<STATE slot=\"0\">2000000000.abc</STATE>"
                               "<STATE slot=\"5\">" + second.toBase64Encoding() + "</STATE>"
                               "</VANTREL>");

    VantrelProcessor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! ProcessorAccess::loading (p); }));

    // The failed load keeps the blocks it was given.
    EXPECT_EQ (ProcessorAccess::pending (p).states[0], first);
    EXPECT_EQ (ProcessorAccess::pending (p).states[1], second);
}

TEST (SavedState, NamesAreStoredAndMarkedPending)
{
    auto state = toStateBlock (R"(<VANTREL><PLUGIN name="Ghost" format="Imaginary" file="g"/><NAMES>)"
                               R"(<N k="0" i="0" name="Mid: Gain"/><N k="1" i="127" name="Side: Drive"/>)"
                               R"(<N k="2" i="0" name="bad slot"/><N k="0" i="128" name="bad index"/>)"
                               R"(<N i="3" name="no slot"/><N k="0" i="5"/></NAMES></VANTREL>)");

    VantrelProcessor p;
    // Cleared first, so that finding it set afterwards can only be due to this restore.
    ProcessorAccess::namesPending (p) = false;
    // From another thread the names apply at once; the plug-in step waits for the message thread.
    juce::WaitableEvent done;
    // The thread works on this function's variables by reference, so the test has to wait for the
    // signal before it goes on.
    juce::Thread::launch ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); done.signal(); });
    // The wait also keeps this thread from handling messages, so the posted plug-in step cannot
    // run before the names have been checked.
    ASSERT_TRUE (done.wait (5000));

    EXPECT_TRUE (ProcessorAccess::namesPending (p));
    // The argument is the greatest length allowed for the name, large enough here that nothing is
    // cut off.
    EXPECT_EQ (ProcessorAccess::getProxy (p, 0, 0)->getName (100), "Mid: Gain");
    EXPECT_EQ (ProcessorAccess::getProxy (p, 1, 127)->getName (100), "Side: Drive");
    // Default names count from 1 while the index counts from 0, so index 3 reads as 4. The entry
    // that lacks a slot was dropped and not applied to slot 0, unlike a STATE element without one.
    EXPECT_EQ (ProcessorAccess::getProxy (p, 0, 3)->getName (100), "Mid 4");
    EXPECT_EQ (ProcessorAccess::getProxy (p, 0, 5)->getName (100), "Mid 6"); // an empty stored name shows the default

    // A state naming no plug-in forgets the names again when its plug-in step runs.
    auto noPlugin = toStateBlock (R"(<VANTREL><NAMES><N k="0" i="0" name="Mid: Gain"/></NAMES></VANTREL>)");
    // Called on the message thread, the plug-in step runs before the call returns, so the checks
    // below need no pumping.
    p.setStateInformation (noPlugin.getData(), (int) noPlugin.getSize());
    EXPECT_EQ (ProcessorAccess::getProxy (p, 0, 0)->getName (100), "Mid 1");
    EXPECT_FALSE (p.pluginSet);
}

TEST (SavedState, RestoreFromAnotherThreadAppliesParametersAtOnceAndModeLater)
{
    auto state = toStateBlock (R"(<VANTREL mode="1"><PARAMS><PARAM id="out_mid" value="-12.0"/></PARAMS></VANTREL>)");
    VantrelProcessor p;

    juce::WaitableEvent done;
    juce::Thread::launch ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); done.signal(); });
    ASSERT_TRUE (done.wait (5000));

    EXPECT_FLOAT_EQ (rawValue (p, "out_mid"), -12.0f);
    EXPECT_EQ (p.mode, Stereo); // the plug-in step is still waiting for the message thread

    // Pumping lets the posted step run, and only then does the mode change.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return p.mode == DualMono; }));
}

TEST (SavedState, DeferredRestoreForADeletedProcessorDoesNothing)
{
    auto state = toStateBlock (R"(<VANTREL mode="1"/>)");
    // Held by pointer so that the processor can be destroyed while its posted step is still in the
    // queue.
    auto p = std::make_unique<VantrelProcessor>();

    juce::WaitableEvent done;
    juce::Thread::launch ([&] { p->setStateInformation (state.getData(), (int) state.getSize()); done.signal(); });
    // The call on the other thread has to be over before the processor is deleted below, since it
    // is still using the object until then.
    ASSERT_TRUE (done.wait (5000));

    p.reset();
    // There is nothing left to compare: the test passes if the late message is delivered without
    // touching the deleted processor.
    testsupport::pumpMessagesFor (50); // delivers the posted message to nobody
}

TEST (SavedState, RestoredParameterTreeTakesTheFrameworksTagsAndNonNumbersChangeNothing)
{
    // The last entry looks like an ordinary number but is too large for a double and reads as
    // infinity, so it has to be treated like the others.
    for (const char* badValue : { "nan", "-nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (badValue);
        VantrelProcessor p;
        // Moved away from its default of 0 first; otherwise a kept value and a reset one would
        // look the same. The setter wants a 0 to 1 value, hence the conversion.
        p.apvts.getParameter ("in_mid")->setValueNotifyingHost (p.apvts.getParameter ("in_mid")->convertTo0to1 (-6.0f));
        ASSERT_FLOAT_EQ (rawValue (p, "in_mid"), -6.0f);

        // Lower-case tags as some project converters write them.
        auto state = toStateBlock (juce::String ("<vantrel><params><param id=\"in_mid\" value=\"") + badValue
                                   + "\"/><Param id=\"out_mid\" value=\"-3.0\"/></params></vantrel>");
        p.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_FLOAT_EQ (rawValue (p, "in_mid"), -6.0f) << "keeps its value, not the default";
        // The neighbouring entry still applies, so a bad value costs only its own parameter.
        EXPECT_FLOAT_EQ (rawValue (p, "out_mid"), -3.0f);
        // The live tree must keep the framework's own type name, whatever case the restored tags
        // had, because the next save takes its tags from it.
        EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMS");

        auto xml = savedXml (p);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMS"); // exactly, case and all
        // All seven are saved although the restored state named only two, so parameters missing
        // from a state are not lost from the tree.
        EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 7);
        for (auto* param : xml->getChildElement (0)->getChildIterator())
            EXPECT_EQ (param->getTagName(), "PARAM");

        // And the state saved now restores the value that was kept.
        juce::MemoryBlock again;
        p.getStateInformation (again);
        VantrelProcessor other;
        // The second round shows that the bad text was not carried into the saved state, where it
        // would have hidden the value that was kept.
        other.setStateInformation (again.getData(), (int) again.getSize());
        EXPECT_FLOAT_EQ (rawValue (other, "in_mid"), -6.0f);
    }
}

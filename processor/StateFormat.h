#pragma once

#include <juce_core/juce_core.h>

/** Tags and attributes of the saved state document. */
namespace StateFormat
{
    inline constexpr const char* rootTag = "VANTREL";
    inline constexpr const char* pluginTag = "PLUGIN";
    inline constexpr const char* stateTag = "STATE";
    inline constexpr const char* namesTag = "NAMES";
    inline constexpr const char* nameEntryTag = "N";
    inline constexpr const char* paramTag = "PARAM";

    /** Reads the document that copyXmlToBinary stored, as the framework's getXmlFromBinary does,
        after checking for what the framework's parser would trip over: text that is not UTF-8 in
        its shortest form (the framework's character stepping can run past the end of other
        text, and it reads overlong forms as the ASCII characters they spell), and anything beyond the
        plain XML that saved states are made of, which includes document type and entity
        declarations, nesting deeper than a small host thread's stack allows for, and a
        processing instruction inside the document (see MarkupScan). Returns null for anything
        it cannot read. */
    std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes);

    /** Decodes a hosted instance's state block from the framework's MemoryBlock Base64 form
        ("<byte count>.<characters>"). The framework's own decoder trusts the byte count, so a
        count that is not 1 to 10 plain digits, or that is larger than the characters after the
        full stop could hold, is refused here. Returns false (and leaves the result alone) when
        the text is refused. */
    bool decodeStateBlock (const juce::String& text, juce::MemoryBlock& result);
}

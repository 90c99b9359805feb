#include "processor/StateFormat.h"

namespace StateFormat
{
    namespace
    {
        constexpr juce::uint32 binaryXmlMagic = 0x21324356; // the framework's copyXmlToBinary header
        constexpr int maxElementDepth = 64;                  // saved states are three levels deep

        /** True for text that the framework's parser mishandles: elements nested deeper than any
            saved state needs (it parses them recursively, so deep enough nesting exhausts the
            stack), and a processing instruction after the root element has begun (inside
            character data it makes the parser loop for ever). */
        bool parserWouldFail (const char* text, int length)
        {
            int depth = 0;
            bool insideRoot = false;

            for (int i = 0; i < length && text[i] != 0; ++i)
            {
                if (text[i] != '<' || i + 1 >= length)
                    continue;

                const char next = text[i + 1];

                if (next == '?')
                {
                    if (insideRoot)
                        return true;

                    continue;
                }

                if (next == '/')
                {
                    --depth;
                    continue;
                }

                if (next == '!')
                    continue;

                insideRoot = true;

                int end = i + 1;
                while (end < length && text[end] != 0 && text[end] != '>')
                    ++end;

                if (end < length && text[end] == '>' && text[end - 1] == '/')
                    continue; // an empty element opens and closes at once

                if (++depth > maxElementDepth)
                    return true;
            }

            return false;
        }
    }

    std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
            return {};

        const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (declaredLength <= 0)
            return {};

        const auto* text = static_cast<const char*> (data) + 8;
        const int length = juce::jmin (sizeInBytes - 8, declaredLength);

        if (! juce::CharPointer_UTF8::isValidString (text, length) || parserWouldFail (text, length))
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, length));
    }

    bool decodeStateBlock (const juce::String& text, juce::MemoryBlock& result)
    {
        const auto trimmed = text.trim();
        const int dot = trimmed.indexOfChar ('.');

        if (dot < 1 || dot > 10)
            return false;

        const auto count = trimmed.substring (0, dot);

        if (! count.containsOnly ("0123456789"))
            return false;

        // Each character after the full stop carries six bits.
        const auto maxBytes = ((juce::int64) (trimmed.length() - dot - 1) * 6) / 8;

        if (count.getLargeIntValue() > maxBytes)
            return false;

        juce::MemoryBlock decoded;

        if (! decoded.fromBase64Encoding (trimmed))
            return false;

        result = std::move (decoded);
        return true;
    }
}

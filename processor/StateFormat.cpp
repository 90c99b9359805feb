#include "processor/StateFormat.h"

#include <cstring>
#include <strings.h>

namespace StateFormat
{
    namespace
    {
        constexpr juce::uint32 binaryXmlMagic = 0x21324356; // the framework's copyXmlToBinary header

        // Saved states are three levels deep. The framework's parser recurses once per level and
        // survives about 880 levels on a 256 KiB stack (Release build); 32 levels need a small
        // fraction of that, also in sanitizer builds, on any host thread.
        constexpr int maxElementDepth = 32;

        /** True for text that is UTF-8 in its shortest form up to its first zero byte. The
            framework's own check lets overlong forms through, which its parser then reads as
            the ASCII characters they spell ("\xc0\xbc" is '<'): markup that a scan of the bytes
            would not see. Surrogates and code points beyond U+10FFFF are refused as well. */
        bool isShortestFormUtf8 (const char* text, int length) noexcept
        {
            const auto* p = reinterpret_cast<const unsigned char*> (text);
            const auto* const end = p + strnlen (text, (size_t) length);

            while (p < end)
            {
                const unsigned char lead = *p++;

                if (lead < 0x80)
                    continue;

                int extra = 0;
                juce::uint32 lowest = 0, value = 0;

                if (lead >= 0xc2 && lead <= 0xdf)       { extra = 1; lowest = 0x80;    value = lead & 0x1fu; }
                else if (lead >= 0xe0 && lead <= 0xef)  { extra = 2; lowest = 0x800;   value = lead & 0x0fu; }
                else if (lead >= 0xf0 && lead <= 0xf4)  { extra = 3; lowest = 0x10000; value = lead & 0x07u; }
                else                                    return false; // a continuation byte, or a lead of an overlong or too large form

                if (end - p < extra)
                    return false;

                for (int i = 0; i < extra; ++i)
                {
                    if ((p[i] & 0xc0) != 0x80)
                        return false;

                    value = (value << 6) | (p[i] & 0x3fu);
                }

                if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                    return false;

                p += extra;
            }

            return true;
        }

        /** Walks the text the way the framework's parser reads it and accepts only the plain XML
            that saved states are made of: an optional prolog of processing instructions and
            comments, then one element tree of tags with quoted attribute values, text, the five
            named entities and numeric character references, comments and CDATA sections. Depth
            is counted on real tags only, not on markup-looking text inside quoted values,
            comments or CDATA.

            Everything else is refused, because the parser mishandles it: a document type
            declaration (its entities are expanded recursively, so one that refers to itself
            exhausts the stack), any other declaration, other entity references (the parser may
            then skip past a closing quote), a processing instruction inside the root (the parser
            can loop on it for ever), and malformed tags (after an error the parser carries on
            reading the rest with a different idea of where tags begin). */
        class MarkupScan
        {
        public:
            MarkupScan (const char* text, int length)
                : pos (text), end (text + strnlen (text, (size_t) length)) {}

            bool isAcceptable()
            {
                if (! skipProlog() || ! isTagStart())
                    return false;

                bool empty = false;

                if (! readStartTag (empty))
                    return false;

                return empty || readContent();
            }

        private:
            const char* pos;
            const char* const end;

            static bool isSpace (char c) noexcept   { return c == ' ' || (c >= 9 && c <= 13); }
            static bool isDigit (char c) noexcept   { return c >= '0' && c <= '9'; }

            static bool isNameChar (char c) noexcept
            {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c)
                    || c == '_' || c == '-' || c == ':' || c == '.';
            }

            bool atEnd() const noexcept { return pos >= end; }

            bool startsWith (const char* prefix, bool ignoreCase = false) const noexcept
            {
                const auto n = strlen (prefix);

                if ((size_t) (end - pos) < n)
                    return false;

                return ignoreCase ? strncasecmp (pos, prefix, n) == 0 : memcmp (pos, prefix, n) == 0;
            }

            bool skipPast (const char* terminator) noexcept
            {
                const auto n = strlen (terminator);

                for (auto* p = pos; (size_t) (end - p) >= n; ++p)
                {
                    if (memcmp (p, terminator, n) == 0)
                    {
                        pos = p + n;
                        return true;
                    }
                }

                return false;
            }

            void skipSpace() noexcept
            {
                while (! atEnd() && isSpace (*pos))
                    ++pos;
            }

            bool isTagStart() const noexcept { return end - pos >= 2 && pos[0] == '<' && isNameChar (pos[1]); }

            bool skipProlog() noexcept
            {
                for (;;)
                {
                    skipSpace();

                    if (startsWith ("<?"))
                    {
                        pos += 2;

                        if (! skipPast ("?>"))
                            return false;
                    }
                    else if (startsWith ("<!--"))
                    {
                        pos += 4;

                        if (! skipPast ("-->"))
                            return false;
                    }
                    else
                    {
                        return true;
                    }
                }
            }

            /** An entity reference at '&': one of the five named ones, or a numeric character
                reference to a Unicode code point. */
            bool readReference() noexcept
            {
                ++pos;

                for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    if (startsWith (named, true))
                    {
                        pos += strlen (named);
                        return true;
                    }
                }

                if (atEnd() || *pos != '#')
                    return false;

                ++pos;
                const bool hex = ! atEnd() && (*pos == 'x' || *pos == 'X');

                if (hex)
                    ++pos;

                juce::int64 value = 0;
                int digits = 0;

                for (; ! atEnd() && *pos != ';'; ++pos)
                {
                    const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *pos)
                                          : (isDigit (*pos) ? *pos - '0' : -1);

                    if (digit < 0 || ++digits > 7)
                        return false;

                    value = value * (hex ? 16 : 10) + digit;
                }

                if (atEnd() || digits == 0 || value > 0x10ffff)
                    return false;

                ++pos;
                return true;
            }

            /** A start tag at '<': its name and attributes, up to '>' or "/>". */
            bool readStartTag (bool& empty) noexcept
            {
                ++pos;

                while (! atEnd() && isNameChar (*pos))
                    ++pos;

                for (;;)
                {
                    skipSpace();

                    if (atEnd())
                        return false;

                    if (*pos == '>')
                    {
                        ++pos;
                        empty = false;
                        return true;
                    }

                    if (startsWith ("/>"))
                    {
                        pos += 2;
                        empty = true;
                        return true;
                    }

                    if (! isNameChar (*pos))
                        return false;

                    while (! atEnd() && isNameChar (*pos))
                        ++pos;

                    skipSpace();

                    if (atEnd() || *pos != '=')
                        return false;

                    ++pos;
                    skipSpace();

                    if (atEnd() || (*pos != '"' && *pos != '\''))
                        return false;

                    const char quote = *pos++;

                    while (! atEnd() && *pos != quote)
                    {
                        if (*pos != '&')
                            ++pos;
                        else if (! readReference())
                            return false;
                    }

                    if (atEnd())
                        return false;

                    ++pos;
                }
            }

            /** The content of the root element, after its start tag, up to its end tag. */
            bool readContent() noexcept
            {
                for (int depth = 1;;)
                {
                    if (atEnd())
                        return false;

                    if (*pos == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else if (*pos != '<')
                    {
                        ++pos;
                    }
                    else if (startsWith ("<!--"))
                    {
                        pos += 4;

                        if (! skipPast ("-->"))
                            return false;
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        pos += 9;

                        if (! skipPast ("]]>"))
                            return false;
                    }
                    else if (startsWith ("</"))
                    {
                        if (! skipPast (">"))
                            return false;

                        if (--depth == 0)
                            return true;
                    }
                    else if (isTagStart())
                    {
                        bool empty = false;

                        if (! readStartTag (empty))
                            return false;

                        if (! empty && ++depth > maxElementDepth)
                            return false;
                    }
                    else
                    {
                        return false; // a declaration, a processing instruction or a stray '<'
                    }
                }
            }
        };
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

        if (! juce::CharPointer_UTF8::isValidString (text, length) || ! isShortestFormUtf8 (text, length)
            || ! MarkupScan (text, length).isAcceptable())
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

#include "editor/CategoriesStore.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    const char* const moduleInfoPaths[] { "Contents/Resources/moduleinfo.json", "Contents/moduleinfo.json" };

    /** The whole text of a regular file of at most maxJsonFileBytes, decoded as loadFileAsString
        does; empty for anything else. */
    juce::String readSmallTextFile (const juce::File& file)
    {
       #if JUCE_WINDOWS
        if (! file.existsAsFile() || file.getSize() > maxJsonFileBytes)
            return {};

        return file.loadFileAsString();
       #else
        // Opened without blocking and checked on the open descriptor, so a FIFO or a device that
        // takes the file's place cannot stall the message thread.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return {};

        juce::MemoryBlock data;
        struct stat info {};

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxJsonFileBytes)
        {
            // Read to the end, never past the cap, in case the file grows meanwhile.
            data.setSize ((size_t) info.st_size + 1);
            size_t total = 0;

            for (;;)
            {
                if (total == data.getSize())
                {
                    if (total > (size_t) maxJsonFileBytes)
                        break;

                    data.setSize (juce::jmin (total * 2, (size_t) maxJsonFileBytes + 1));
                }

                const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                    break;

                total += (size_t) got;
            }

            data.setSize (total > (size_t) maxJsonFileBytes ? 0 : total);
        }

        ::close (fd);
        return juce::String::createStringFromData (data.getData(), (int) data.getSize());
       #endif
    }

    /** Whether the framework's recursive parser would go deeper than maxJsonDepth on this text.
        Strings are skipped as the parser reads them (both quote characters, backslash escapes),
        so brackets inside names do not count. */
    bool nestsTooDeeply (const juce::String& text)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == '\\')
                {
                    if (p.isEmpty())
                        break;

                    ++p;
                }
                else if (c == quote)
                {
                    quote = 0;
                }
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '{' || c == '[')
            {
                if (++depth > maxJsonDepth)
                    return true;
            }
            else if ((c == '}' || c == ']') && depth > 0)
            {
                --depth;
            }
        }

        return false;
    }

    void appendUtf8 (juce::MemoryOutputStream& out, juce::juce_wchar c)
    {
        char bytes[8] {};
        juce::CharPointer_UTF8 (bytes).write (c);
        out.write (bytes, juce::CharPointer_UTF8::getBytesRequiredFor (c));
    }

    int hexValueAt (juce::String::CharPointerType p)
    {
        int value = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

            if (digit < 0)
                return -1;

            value = (value << 4) | digit;
        }

        return value;
    }
}

juce::var readJsonFile (const juce::File& file)
{
    const auto text = readSmallTextFile (file);

    if (text.isEmpty() || nestsTooDeeply (text))
        return {};

    return juce::JSON::parse (text);
}

juce::String toJsonText (const juce::var& value)
{
    // The framework's text, with each escape of a character outside ASCII (a surrogate pair
    // taken together) turned back into that character. Backslashes occur only inside strings,
    // where each one starts an escape of exactly the forms the framework writes.
    const auto escaped = juce::JSON::toString (value);

    juce::MemoryOutputStream out ((size_t) escaped.getNumBytesAsUTF8() + 16);

    for (auto p = escaped.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '\\')
        {
            appendUtf8 (out, c);
            continue;
        }

        if (*p != 'u')
        {
            out << '\\';

            if (! p.isEmpty())
                appendUtf8 (out, p.getAndAdvance());

            continue;
        }

        const auto unit = hexValueAt (p + 1);

        if (unit >= 0x80 && (unit < 0xd800 || unit > 0xdfff))
        {
            appendUtf8 (out, (juce::juce_wchar) unit);
            p += 5;
            continue;
        }

        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            const auto next = p + 5;

            if (*next == '\\' && *(next + 1) == 'u')
            {
                const auto low = hexValueAt (next + 2);

                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    appendUtf8 (out, (juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                    p = next + 6;
                    continue;
                }
            }
        }

        // Control characters, DEL and lone surrogates stay escaped, as the framework wrote them.
        out << '\\';
    }

    return out.toUTF8();
}

juce::File getCategoriesFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Application Support/Orvane Audio/Vantrel categories.json");
}

void rememberCategory (const juce::PluginDescription& description)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (description.category.isEmpty() || description.fileOrIdentifier.isEmpty())
        return;

    const auto file = getCategoriesFile();
    auto parsed = readJsonFile (file);

    // Whatever is not an object (an array, a string, damaged text) is replaced by the new entry.
    if (parsed.getDynamicObject() == nullptr)
        parsed = new juce::DynamicObject();

    const juce::Identifier key (description.fileOrIdentifier);

    if (parsed[key].toString() == description.category)
        return;

    parsed.getDynamicObject()->setProperty (key, description.category);

    // No lock between processes: two windows storing at once each write what they read, and the
    // later write wins. A failed write loses only this change, which the next hosting retries.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (toJsonText (parsed));
}

juce::String readVendorFromModuleInfo (const juce::File& plugin)
{
    for (auto* path : moduleInfoPaths)
    {
        // A missing file or a folder reads as void, like text that is not JSON.
        const auto vendor = readJsonFile (plugin.getChildFile (path))["Factory Info"]["Vendor"].toString().trim();

        if (vendor.isNotEmpty())
            return vendor;
    }

    return "Other";
}

juce::StringArray readSubCategoriesFromModuleInfo (const juce::File& plugin)
{
    juce::StringArray subCategories;

    for (auto* path : moduleInfoPaths)
    {
        const auto parsed = readJsonFile (plugin.getChildFile (path));

        if (auto* classes = parsed["Classes"].getArray())
            for (const auto& entry : *classes)
                if (auto* names = entry["Sub Categories"].getArray())
                    for (const auto& name : *names)
                        subCategories.addIfNotAlreadyThere (name.toString());
    }

    return subCategories;
}

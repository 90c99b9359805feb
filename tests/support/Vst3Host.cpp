/*
 * Inspects VST3 bundles at two levels. Scanning and instantiating go through JUCE's hosting format
 * and give ordinary descriptions and instances; reading the factory loads the module binary
 * directly and talks to its COM-style interfaces without creating an instance. The ID helpers
 * compute the numbers by which a host knows a class or parameter. The last two functions work on a
 * live instance, one reaching through to its component, the other going through the framework's
 * state format.
 */
#include "support/Vst3Host.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>

namespace testsupport
{
    namespace
    {
        // Reads up to the terminating zero, so the text must have one.
        juce::String fromUtf16 (const Steinberg::Vst::TChar* text)
        {
            return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
        }

        // A text that fills its whole array has no terminating zero, so the length is capped at
        // the array size, which the template deduces from the argument.
        template <size_t size>
        juce::String fromChars (const Steinberg::char8 (&text)[size])
        {
            return juce::String::fromUTF8 (text, (int) strnlen (text, size));
        }

        /** Releases a COM-style interface pointer when it goes. */
        template <typename Interface>
        struct Released
        {
            ~Released()
            {
                // Null when the query failed or was never made.
                if (pointer != nullptr)
                    pointer->release();
            }

            // Takes over a reference without adding one, so copying the holder would release it
            // twice.
            Interface* pointer = nullptr;
        };
    }

    //==============================================================================
    namespace
    {
        juce::Array<juce::PluginDescription> describeWith (juce::VST3PluginFormat& format, const juce::File& bundle)
        {
            // The scan appends heap objects that this array owns; copying them by value below lets
            // the result outlive both the array and the format.
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, bundle.getFullPathName());

            juce::Array<juce::PluginDescription> result;

            for (auto* description : found)
                result.add (*description);

            return result;
        }
    }

    juce::Array<juce::PluginDescription> Vst3Host::describe (const juce::File& bundle)
    {
        return describeWith (format, bundle);
    }

    juce::Array<juce::PluginDescription> describeVst3Bundle (const juce::File& bundle)
    {
        juce::VST3PluginFormat format;
        return describeWith (format, bundle);
    }

    std::unique_ptr<juce::AudioPluginInstance> Vst3Host::createInstance (const juce::PluginDescription& description,
                                                                         double sampleRate, int blockSize,
                                                                         juce::String& error)
    {
        // Text left from an earlier call must not pass for this call's reason.
        error.clear();
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        // Ensures that a null result comes with a non-empty reason.
        if (instance == nullptr && error.isEmpty())
            error = "no instance and no error text";

        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> Vst3Host::load (const juce::File& bundle, double sampleRate,
                                                               int blockSize, juce::String& error)
    {
        const auto descriptions = describe (bundle);

        if (descriptions.isEmpty())
        {
            error = "no plug-in found in " + bundle.getFullPathName();
            return nullptr;
        }

        return createInstance (descriptions.getReference (0), sampleRate, blockSize, error);
    }

    //==============================================================================
    juce::File getVst3ModuleBinary (const juce::File& bundle)
    {
        // Only builds the path, without checking that the file exists. Just the last extension is
        // cut: "My.Plug.vst3" leads to "My.Plug.so".
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux")
                     .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    }

    bool readVst3Factory (const juce::File& bundle, Vst3FactoryRecord& record, juce::String& error)
    {
        using ModuleEntryFunction = bool (*) (void*);
        using ModuleExitFunction = bool (*)();
        using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

        // Cleared first so that a failure cannot leave an earlier bundle's data behind.
        record = {};
        const auto binary = getVst3ModuleBinary (bundle);
        // Declared outside the block below, so the library closes only after the interfaces are
        // released and ModuleExit has run.
        juce::DynamicLibrary module;

        if (! module.open (binary.getFullPathName()))
        {
            error = "cannot open " + binary.getFullPathName();
            return false;
        }

        auto moduleEntry = (ModuleEntryFunction) module.getFunction ("ModuleEntry");
        auto moduleExit = (ModuleExitFunction) module.getFunction ("ModuleExit");
        auto getFactory = (GetFactoryFunction) module.getFunction ("GetPluginFactory");

        if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        {
            error = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
            return false;
        }

        // ModuleExit pairs with a successful entry, so this failure returns without calling it.
        if (! moduleEntry (module.getNativeHandle()))
        {
            error = "ModuleEntry failed";
            return false;
        }

        bool ok = false;

        {
            // Both references must end with this block, before moduleExit, because releasing them
            // runs code in the module. Failures inside set the error and fall through instead of
            // returning, so the exit call still happens.
            Released<Steinberg::IPluginFactory> factory { getFactory() };
            Released<Steinberg::IPluginFactory2> factory2;

            if (factory.pointer == nullptr)
            {
                error = "GetPluginFactory gave no factory";
            }
            else if (factory.pointer->queryInterface (Steinberg::IPluginFactory2_iid, (void**) &factory2.pointer)
                         != Steinberg::kResultOk
                     || factory2.pointer == nullptr)
            {
                error = "the factory is not an IPluginFactory2";
            }
            else
            {
                Steinberg::PFactoryInfo info;
                factory.pointer->getFactoryInfo (&info);
                record.vendor = fromChars (info.vendor);
                record.url = fromChars (info.url);
                record.email = fromChars (info.email);
                record.flags = (int) info.flags;

                for (Steinberg::int32 i = 0; i < factory.pointer->countClasses(); ++i)
                {
                    Steinberg::PClassInfo2 classInfo;

                    // Stops at the first class that cannot be read. The records gathered so far
                    // stay in place, but the function returns false.
                    if (factory2.pointer->getClassInfo2 (i, &classInfo) != Steinberg::kResultOk)
                    {
                        error = "getClassInfo2 failed for class " + juce::String (i);
                        break;
                    }

                    Vst3ClassRecord c;
                    c.classId = vst3ClassIdWords (classInfo.cid);
                    c.cardinality = (int) classInfo.cardinality;
                    c.category = fromChars (classInfo.category);
                    c.name = fromChars (classInfo.name);
                    c.classFlags = classInfo.classFlags;
                    c.subCategories = fromChars (classInfo.subCategories);
                    c.vendor = fromChars (classInfo.vendor);
                    c.version = fromChars (classInfo.version);
                    c.sdkVersion = fromChars (classInfo.sdkVersion);
                    record.classes.push_back (c);
                }

                ok = error.isEmpty();
            }
        }

        moduleExit();
        return ok;
    }

    std::array<juce::uint32, 4> vst3ClassIdWords (const char (&tuid)[16]) noexcept
    {
        // Outside Windows the SDK lays each word of a class ID out with its top byte first.
        std::array<juce::uint32, 4> words {};

        // Each step moves the word up one byte and adds the next: 12 34 56 78 (hex) grows through
        // 0x12, 0x1234 and 0x123456 to 0x12345678. The cast to unsigned char matters where char is
        // signed, since a byte such as 0x80 would otherwise extend to 0xffffff80 and overwrite the
        // bytes above it.
        for (size_t w = 0; w < 4; ++w)
            for (size_t b = 0; b < 4; ++b)
                words[w] = (words[w] << 8) | (juce::uint32) (unsigned char) tuid[w * 4 + b];

        return words;
    }

    int vst3UniqueIdOf (const std::array<juce::uint32, 4>& classIdWords) noexcept
    {
        juce::uint32 value = 0;

        // Unsigned arithmetic wraps on overflow, and word order counts. The words 1, 2, 3, 4 give
        // 1, then 33, 1026 and 31810. This has to match the framework's own hash bit for bit, or
        // the IDs would not compare equal.
        for (auto word : classIdWords)
            value = value * 31 + word;

        // Keeps the bit pattern, so the ID may be negative.
        return (int) value;
    }

    juce::uint32 vst3ParamIdFor (const juce::String& parameterID) noexcept
    {
        // Clears the top bit, because VST3 reserves parameter IDs from 0x80000000 up for the host.
        // A hash of -1 becomes 0x7fffffff.
        return (juce::uint32) parameterID.hashCode() & 0x7fffffffu;
    }

    juce::StringArray getVst3ProgramNames (juce::AudioPluginInstance& instance)
    {
        // The instance calls back the visit method that fits its format, so the component stays
        // null for anything but a VST3 instance.
        struct ComponentFinder : juce::ExtensionsVisitor
        {
            // The component pointer is only borrowed and is never released here, unlike the unit
            // interface queried below, which carries its own reference.
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        ComponentFinder finder;
        instance.getExtensions (finder);

        juce::StringArray names;

        if (finder.component == nullptr)
            return names;

        Released<Steinberg::Vst::IUnitInfo> unitInfo;

        if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &unitInfo.pointer)
                != Steinberg::kResultOk
            || unitInfo.pointer == nullptr)
            return names;

        // Names from all lists run on in one array: with lists of three and two programs, the
        // second list starts at index 3. A list whose info cannot be read is skipped.
        for (Steinberg::int32 list = 0; list < unitInfo.pointer->getProgramListCount(); ++list)
        {
            Steinberg::Vst::ProgramListInfo listInfo {};

            if (unitInfo.pointer->getProgramListInfo (list, listInfo) != Steinberg::kResultOk)
                continue;

            for (Steinberg::int32 program = 0; program < listInfo.programCount; ++program)
            {
                Steinberg::Vst::String128 name {};

                // A program without a readable name adds no entry, so later names move up and an
                // index need not equal the program number.
                if (unitInfo.pointer->getProgramName (listInfo.id, program, name) == Steinberg::kResultOk)
                    names.add (fromUtf16 (name));
            }
        }

        return names;
    }

    void restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentState)
    {
        // Rebuilds the XML wrapper that the framework's VST3 hosting expects as saved state. Only
        // the component's part is written, so no separate controller state is supplied.
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock block;
        // Wraps the XML in JUCE's binary form, since setStateInformation takes raw bytes and not
        // XML text.
        juce::AudioProcessor::copyXmlToBinary (hostState, block);
        instance.setStateInformation (block.getData(), (int) block.getSize());
    }
}

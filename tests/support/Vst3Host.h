#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace testsupport
{
    /** Opens VST3 bundles in this process through the framework's VST3 hosting, as a host does:
        a scan of the bundle into descriptions, then instances made from a description.
        Use it on the message thread; loaded modules stay loaded until the program ends. */
    class Vst3Host
    {
    public:
        /** The plug-ins in the bundle as a host's scan lists them; empty when it holds none. */
        juce::Array<juce::PluginDescription> describe (const juce::File& bundle);

        /** A new instance of the described plug-in, or null with the framework's error text. */
        std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description,
                                                                   double sampleRate, int blockSize,
                                                                   juce::String& error);

        /** An instance of the bundle's first plug-in, or null with the reason. */
        std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                         int blockSize, juce::String& error);

        juce::VST3PluginFormat& getFormat() noexcept { return format; }

    private:
        juce::VST3PluginFormat format;
    };

    //==============================================================================
    /** One class record of a VST3 module's factory (PClassInfo2). */
    struct Vst3ClassRecord
    {
        std::array<juce::uint32, 4> classId {};
        int cardinality = 0;
        juce::String category, name, vendor, version, sdkVersion, subCategories;
        juce::uint32 classFlags = 0;
    };

    /** What a VST3 module's factory tells a host before any instance exists. */
    struct Vst3FactoryRecord
    {
        juce::String vendor, url, email;
        int flags = 0;
        std::vector<Vst3ClassRecord> classes;
    };

    /** The module binary of a bundle on this platform: Contents/x86_64-linux/<name>.so. */
    juce::File getVst3ModuleBinary (const juce::File& bundle);

    /** Opens the module itself, enters it as a host does (ModuleEntry), reads its factory and
        class records and leaves it again (ModuleExit). Returns false with the reason on failure. */
    bool readVst3Factory (const juce::File& bundle, Vst3FactoryRecord& record, juce::String& error);

    /** The four 32-bit words of a VST3 class ID, the way the SDK's FUID splits it. */
    std::array<juce::uint32, 4> vst3ClassIdWords (const char (&tuid)[16]) noexcept;

    /** A four-character code as a 32-bit number, first character in the top byte. */
    constexpr juce::uint32 fourCharCode (const char (&code)[5]) noexcept
    {
        return ((juce::uint32) (unsigned char) code[0] << 24) | ((juce::uint32) (unsigned char) code[1] << 16)
             | ((juce::uint32) (unsigned char) code[2] << 8) | (juce::uint32) (unsigned char) code[3];
    }

    /** The ID a host's scan gives a VST3 class (PluginDescription::uniqueId) from its class ID. */
    int vst3UniqueIdOf (const std::array<juce::uint32, 4>& classIdWords) noexcept;

    /** The VST3 parameter ID under which a JUCE-built plug-in shows a parameter with this ID. */
    juce::uint32 vst3ParamIdFor (const juce::String& parameterID) noexcept;

    /** The programs of a hosted VST3 instance, read from its component's IUnitInfo program
        lists in list order; empty when it has none or is not a VST3 instance. */
    juce::StringArray getVst3ProgramNames (juce::AudioPluginInstance& instance);

    /** The plug-ins in the bundle as a host's scan lists them, through a format of its own; empty
        when it holds none. */
    juce::Array<juce::PluginDescription> describeVst3Bundle (const juce::File& bundle);

    /** Restores a component state as a host restores a project: the framework's VST3 hosting
        hands the "IComponent" block to the plug-in's IComponent::setState. */
    void restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentState);
}

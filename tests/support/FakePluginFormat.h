#pragma once

#include "support/PassThroughInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// An in-process plug-in format for what a real VST3 cannot be made to do on demand: creation
// results that arrive late, out of order, without an error text, or after their requester has
// gone; instances that report from threads of their own; and instances that show when they
// are given state or deleted.
namespace testsupport
{
    /** What a fake instance lets a test observe. Shared with the test, so it outlives the instance. */
    struct FakeInstanceProbe
    {
        std::atomic<bool> destroyed { false };
        std::atomic<int> stateCalls { 0 };
        std::atomic<int> prepareCalls { 0 };
        std::atomic<int> releaseCalls { 0 };
        juce::MemoryBlock lastState;
    };

    /** A pass-through effect with stereo main buses (by default), plain float parameters named
        "Param 1", "Param 2", ... and a description of its own. */
    class FakePluginInstance : public PassThroughInstance
    {
    public:
        using LayoutRule = std::function<bool (const BusesLayout&)>;

        FakePluginInstance (std::shared_ptr<FakeInstanceProbe> probe, int numParameters,
                            const BusesProperties& buses = stereoBuses(), LayoutRule acceptsLayout = {});
        ~FakePluginInstance() override;

        static BusesProperties stereoBuses();
        static BusesProperties noBuses() { return {}; }

        /** The description every fake instance gives of itself. */
        static juce::PluginDescription describe();

        void fillInPluginDescription (juce::PluginDescription& description) const override;
        void prepareToPlay (double, int) override;
        void releaseResources() override;
        void setStateInformation (const void* data, int sizeInBytes) override;
        bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    private:
        std::shared_ptr<FakeInstanceProbe> probe;
        LayoutRule acceptsLayout;
    };

    /** A format named "Fake" (or as given) whose creations a test controls. Each request is
        recorded; unless results are held it is answered at once with what the factory makes,
        otherwise the test answers it later with deliver, in any order, also after the format
        itself (owned by a processor's format manager) has gone. */
    class FakePluginFormat : public juce::AudioPluginFormat
    {
    public:
        using Factory = std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&,
                                                                                  juce::String& error)>;

        /** The requests of one format, shared with the test. */
        struct Requests
        {
            struct Request
            {
                juce::PluginDescription description;
                PluginCreationCallback callback;
            };

            std::vector<Request> held;
            int count = 0;

            /** Answers the held request number index (counted from the first one held). */
            void deliver (size_t index, std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error = {});
        };

        explicit FakePluginFormat (juce::String formatName = "Fake");

        /** A description of the fake plug-in in this format. */
        juce::PluginDescription describe() const;

        std::shared_ptr<Requests> requests = std::make_shared<Requests>();
        bool holdResults = false;
        bool needsUnblockedMessageThread = false;

        /** Makes the instance a request is answered with when results are not held; by default
            a fake instance with 4 parameters. */
        Factory factory;

        /** The plug-ins each file holds, in the order findAllTypesForFile reports them (nothing
            in any other file); the files are what a search of the format's folders finds. */
        std::map<juce::String, std::vector<juce::PluginDescription>> filesHolding;

        juce::String getName() const override { return name; }
        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& found, const juce::String& file) override;
        bool fileMightContainThisPluginType (const juce::String&) override { return true; }
        juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
        bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
        bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
        bool canScanForPlugins() const override { return false; }
        bool isTrivialToScan() const override { return true; }
        juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override;
        juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
        bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override
        {
            return needsUnblockedMessageThread;
        }

    private:
        void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback) override;

        const juce::String name;
    };

    /** A factory that creates real VST3 instances from the description's file, so that a fake
        format can count or hold the creations of a real plug-in. */
    FakePluginFormat::Factory vst3Factory();
}

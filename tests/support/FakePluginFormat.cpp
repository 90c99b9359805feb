/*
 * Answers creation requests inside the test process. The format counts each request, then either
 * stores it with its callback or has the factory make an instance and calls back before returning.
 * Stored requests live in an object shared with the test, so they can be answered without the
 * format. Instances report their calls and their end to a probe, when they were given one.
 */
#include "support/FakePluginFormat.h"

namespace testsupport
{
    // The base class gets its name from describe(), which can be called this early because it is
    // static.
    FakePluginInstance::FakePluginInstance (std::shared_ptr<FakeInstanceProbe> probeToUse, int numParameters,
                                            const BusesProperties& buses, LayoutRule rule)
        : PassThroughInstance (buses, describe().name), probe (std::move (probeToUse)), acceptsLayout (std::move (rule))
    {
        for (int i = 0; i < numParameters; ++i)
        {
            // Numbers start at 1: with 4 parameters, i runs from 0 to 3 and the IDs from "p1" to
            // "p4".
            const auto number = juce::String (i + 1);
            // With a range of 0 to 1, plain and normalised values are equal, so the default reads
            // 0.25 either way.
            addHostedParameter (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + number, 1 },
                                                                             "Param " + number,
                                                                             juce::NormalisableRange<float> (0.0f, 1.0f),
                                                                             0.25f));
        }
    }

    FakePluginInstance::~FakePluginInstance()
    {
        // The instance shares ownership of the probe, so this write is valid even if the test has
        // dropped its own pointer.
        if (probe != nullptr)
            probe->destroyed = true;
    }

    juce::AudioProcessor::BusesProperties FakePluginInstance::stereoBuses()
    {
        return BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                .withOutput ("Output", juce::AudioChannelSet::stereo());
    }

    juce::PluginDescription FakePluginInstance::describe()
    {
        juce::PluginDescription description;
        description.name = "Fake Plugin";
        description.descriptiveName = description.name;
        // Fixed, whichever format made the instance; only FakePluginFormat::describe puts in
        // another format name.
        description.pluginFormatName = "Fake";
        description.fileOrIdentifier = "fake:plugin";
        description.manufacturerName = "Fake Maker";
        description.category = "Fx";
        description.uniqueId = 1234;
        description.deprecatedUid = 1234;
        description.numInputChannels = 2;
        description.numOutputChannels = 2;
        return description;
    }

    void FakePluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
    {
        description = describe();
    }

    void FakePluginInstance::prepareToPlay (double, int)
    {
        if (probe != nullptr)
            ++probe->prepareCalls;
    }

    void FakePluginInstance::releaseResources()
    {
        if (probe != nullptr)
            ++probe->releaseCalls;
    }

    void FakePluginInstance::setStateInformation (const void* data, int sizeInBytes)
    {
        if (probe == nullptr)
            return;

        // The bytes are stored before the count goes up, so a thread that waits for the first call
        // finds them complete.
        probe->lastState.replaceAll (data, (size_t) sizeInBytes);
        ++probe->stateCalls;
    }

    bool FakePluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
    {
        // A given rule replaces the stereo check entirely. Without one, only the main buses are
        // judged, and a layout with no buses is refused.
        if (acceptsLayout)
            return acceptsLayout (layout);

        return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    //==============================================================================
    void FakePluginFormat::Requests::deliver (size_t index, std::unique_ptr<juce::AudioPluginInstance> instance,
                                              const juce::String& error)
    {
        jassert (index < held.size());
        // The callback is taken out before it runs because it may request another instance, and
        // the resulting push_back could move the held entries. The entry stays in place, emptied,
        // so other indices keep their meaning: after answering 1, index 0 is still the first
        // request. Answering the same index twice does nothing the second time.
        auto callback = std::move (held[index].callback);
        held[index].callback = nullptr;

        if (callback)
            callback (std::move (instance), error);
    }

    FakePluginFormat::FakePluginFormat (juce::String formatName)
        : name (std::move (formatName))
    {
        factory = [] (const juce::PluginDescription&, juce::String&) -> std::unique_ptr<juce::AudioPluginInstance>
        {
            return std::make_unique<FakePluginInstance> (nullptr, 4);
        };
    }

    juce::PluginDescription FakePluginFormat::describe() const
    {
        auto description = FakePluginInstance::describe();
        description.pluginFormatName = name;
        return description;
    }

    void FakePluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& found, const juce::String& file)
    {
        // Uses find because operator[] would insert an empty entry for an unknown file, which
        // searchPathsForPlugins would then report.
        const auto holding = filesHolding.find (file);

        if (holding != filesHolding.end())
            for (const auto& description : holding->second)
                found.add (new juce::PluginDescription (description));
    }

    juce::StringArray FakePluginFormat::searchPathsForPlugins (const juce::FileSearchPath&, bool, bool)
    {
        juce::StringArray files;

        // The map yields files sorted by name, not in the order they were added.
        for (const auto& entry : filesHolding)
            files.add (entry.first);

        return files;
    }

    void FakePluginFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                                 PluginCreationCallback callback)
    {
        ++requests->count;

        if (holdResults)
        {
            // Switching holdResults off later does not answer requests already held; each still
            // needs deliver.
            requests->held.push_back ({ description, std::move (callback) });
            return;
        }

        juce::String error;
        // A factory that fails returns null, and the callback then gets null with whatever error
        // text was written, possibly none.
        auto instance = factory (description, error);
        callback (std::move (instance), error);
    }

    FakePluginFormat::Factory vst3Factory()
    {
        return [] (const juce::PluginDescription& description, juce::String& error)
        {
            juce::VST3PluginFormat format;
            // Rate and block size are fixed here because a Factory receives only the description,
            // not the values of the request.
            return format.createInstanceFromDescription (description, 44100.0, 512, error);
        };
    }
}

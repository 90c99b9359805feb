/*
 * Locates the fixture bundles, describes them by scanning, and reads or writes a hosted fixture's
 * tag through the text conversion of one parameter.
 */
#include "support/FixturePlugins.h"

#include "fixtures/FixtureParameters.h"

namespace testsupport
{
    juce::File fixtureBundle (const juce::String& personality)
    {
        return juce::File (VANTREL_FIXTURE_DIR).getChildFile ("VantrelFixture " + personality + ".vst3");
    }

    juce::PluginDescription fixtureDescription (const juce::String& personality)
    {
        const bool garbage = personality == "Garbage";

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, fixtureBundle (garbage ? "Stereo" : personality).getFullPathName());

        if (found.isEmpty())
            return {};

        auto description = *found.getFirst();

        // Only the path changes; name, identifiers and channel counts stay those of the stereo
        // fixture.
        if (garbage)
            description.fileOrIdentifier = fixtureBundle (personality).getFullPathName();

        return description;
    }

    juce::String fixtureTag (juce::AudioPluginInstance& instance)
    {
        // Indexing a juce::Array out of range gives null, so an instance without this parameter
        // yields an empty tag. The 0.0f is not the current value: the tag is carried by the text.
        if (auto* parameter = instance.getParameters()[fixture::tagIndex])
            return parameter->getText (0.0f, 1024);

        return {};
    }

    void setFixtureTag (juce::AudioPluginInstance& instance, const juce::String& tag)
    {
        // The returned number is dropped because converting the text is what hands over the tag.
        if (auto* parameter = instance.getParameters()[fixture::tagIndex])
            parameter->getValueForText (tag);
    }
}

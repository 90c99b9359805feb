#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The test fixture plug-in's bundles (built by the target vantrel_fixtures) and the calls through
// which a test reaches its tag as any host would, through the hosted instance's parameters.
namespace testsupport
{
    /** Personalities, each a bundle "VantrelFixture <personality>.vst3":
        "Stereo"        stereo in and out only
        "Mono"          mono in and out only
        "MonoToStereo"  mono in, stereo out only
        "Surround"      5.1 in and out only
        "Sidechain"     stereo in and out plus a stereo side-chain input that may be disabled
        "Garbage"       a bundle whose module is not a binary at all */
    juce::File fixtureBundle (const juce::String& personality);

    /** The fixture's VST3 description for a personality's bundle, as a scan gives it. "Garbage"
        yields the stereo fixture's description pointing at the garbage bundle, since a scan of
        that bundle finds nothing. Empty (no name) when the bundle cannot be described. */
    juce::PluginDescription fixtureDescription (const juce::String& personality);

    /** The tag that a hosted fixture instance keeps in its state. */
    juce::String fixtureTag (juce::AudioPluginInstance& instance);

    /** Sets a hosted fixture instance's tag (entering the text as the "Tag" parameter's value). */
    void setFixtureTag (juce::AudioPluginInstance& instance, const juce::String& tag);
}

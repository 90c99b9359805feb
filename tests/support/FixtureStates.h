#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Saved states around the fixture plug-in: its own state blocks, made and read by real fixture
// instances as a host does, and documents in the processor's saved-state format that name it.
namespace testsupport
{
    /** The state block of a fixture instance whose tag has been set, as a host saves it. */
    juce::MemoryBlock fixtureStateWithTag (const juce::String& tag, const juce::String& personality = "Stereo");

    /** The tag that a fresh fixture instance shows after it has been given the block. */
    juce::String tagInFixtureState (const juce::MemoryBlock& block);

    /** The normalised value of one of the fixture's parameters after it has been given the block. */
    float fixtureParameterInState (const juce::MemoryBlock& block, int parameterIndex);

    /** A saved-state document: root "VANTREL" with "version" and "mode", then "PLUGIN" with the
        description and a "STATE" element for each non-empty block. */
    std::unique_ptr<juce::XmlElement> makeVantrelDocument (int mode, const juce::PluginDescription& plugin,
                                                           const juce::MemoryBlock& state0,
                                                           const juce::MemoryBlock& state1);

    /** The document as the bytes a host stores (copyXmlToBinary). */
    juce::MemoryBlock toStateBytes (const juce::XmlElement& document);

    /** The document as a host's VST3 state of the plug-in: the state that the framework's VST3
        hosting gives setStateInformation, carrying the bytes for the plug-in's component. */
    juce::MemoryBlock toVst3HostState (const juce::XmlElement& document);

    /** The document in bytes that copyXmlToBinary made; null when they hold none. */
    std::unique_ptr<juce::XmlElement> fromStateBytes (const juce::MemoryBlock& bytes);

    /** The block a "STATE" element carries, decoded from the framework's Base64 form. */
    juce::MemoryBlock stateBlockOf (const juce::XmlElement& stateElement);
}

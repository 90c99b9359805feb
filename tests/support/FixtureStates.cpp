#include "support/FixtureStates.h"

#include "support/FixturePlugins.h"

namespace testsupport
{
    namespace
    {
        std::unique_ptr<juce::AudioPluginInstance> createFixture (const juce::String& personality)
        {
            juce::VST3PluginFormat format;
            juce::String error;
            auto instance = format.createInstanceFromDescription (fixtureDescription (personality), 44100.0, 512, error);
            // jassert does nothing in a release build, so the callers test for null as well.
            jassert (instance != nullptr);
            return instance;
        }

        std::unique_ptr<juce::AudioPluginInstance> fixtureGiven (const juce::MemoryBlock& block)
        {
            // The reader is a stereo fixture whichever personality made the block.
            auto instance = createFixture ("Stereo");

            if (instance != nullptr)
                instance->setStateInformation (block.getData(), (int) block.getSize());

            return instance;
        }
    }

    juce::MemoryBlock fixtureStateWithTag (const juce::String& tag, const juce::String& personality)
    {
        juce::MemoryBlock block;

        // If creation fails the block stays empty, and makeVantrelDocument then writes no "STATE"
        // for it.
        if (auto instance = createFixture (personality))
        {
            setFixtureTag (*instance, tag);
            instance->getStateInformation (block);
        }

        return block;
    }

    juce::String tagInFixtureState (const juce::MemoryBlock& block)
    {
        auto instance = fixtureGiven (block);
        // The placeholder keeps a failed creation distinct from an empty tag.
        return instance != nullptr ? fixtureTag (*instance) : juce::String ("(no fixture)");
    }

    float fixtureParameterInState (const juce::MemoryBlock& block, int parameterIndex)
    {
        auto instance = fixtureGiven (block);

        // Normalised values lie between 0 and 1, so -1 can only mean failure: no instance here, or
        // no parameter at that index below.
        if (instance == nullptr)
            return -1.0f;

        auto* parameter = instance->getParameters()[parameterIndex];
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }

    std::unique_ptr<juce::XmlElement> makeVantrelDocument (int mode, const juce::PluginDescription& plugin,
                                                           const juce::MemoryBlock& state0,
                                                           const juce::MemoryBlock& state1)
    {
        auto root = std::make_unique<juce::XmlElement> ("VANTREL");
        root->setAttribute ("version", 1);
        root->setAttribute ("mode", mode);
        // The parent element takes ownership of the child, hence the release.
        root->addChildElement (plugin.createXml().release());

        const juce::MemoryBlock* blocks[] = { &state0, &state1 };

        for (int slot = 0; slot < 2; ++slot)
        {
            if (blocks[slot]->isEmpty())
                continue;

            auto* state = root->createNewChildElement ("STATE");
            // The slot is written out because position does not show it: with state0 empty and
            // state1 filled, the only "STATE" element has slot 1.
            state->setAttribute ("slot", slot);
            state->addTextElement (blocks[slot]->toBase64Encoding());
        }

        return root;
    }

    juce::MemoryBlock toStateBytes (const juce::XmlElement& document)
    {
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (document, bytes);
        return bytes;
    }

    juce::MemoryBlock toVst3HostState (const juce::XmlElement& document)
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (toStateBytes (document).toBase64Encoding());
        return toStateBytes (head);
    }

    std::unique_ptr<juce::XmlElement> fromStateBytes (const juce::MemoryBlock& bytes)
    {
        return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    }

    juce::MemoryBlock stateBlockOf (const juce::XmlElement& stateElement)
    {
        juce::MemoryBlock block;
        block.fromBase64Encoding (stateElement.getAllSubText());
        return block;
    }
}

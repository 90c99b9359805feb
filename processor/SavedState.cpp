/*
 * Writes the processor's whole state as one XML document and restores it from such a document.
 * Saving runs on the calling thread inside a host call gate, taking each state block from a live
 * instance or, during a load, from the pending record. Restoring is split: parameters and stored
 * proxy names are applied at once on the calling thread, while the plug-in, mode and state blocks
 * are gathered in a record for the message thread. That second step runs directly when already
 * there and otherwise travels in a posted message, counted by deferredRestores until it has run.
 */
#include "processor/VantrelProcessor.h"

#include "processor/ProxyParam.h"
#include "processor/StateFormat.h"
#include "processor/ThreadRules.h"

#include <cmath>
#include <functional>

namespace
{
    /** What a restore hands to the message thread: the plug-in, mode and state blocks. */
    struct RestoredPlugin
    {
        HostingMode mode = Stereo;
        juce::PluginDescription description;
        bool descriptionValid = false;
        std::array<juce::MemoryBlock, 2> states;
    };

    /** Carries the plug-in step of a restore that arrived on another thread. */
    class DeferredStateMessage : public juce::CallbackMessage
    {
    public:
        explicit DeferredStateMessage (std::function<void()> step) : restoreStep (std::move (step)) {}

        void messageCallback() override { restoreStep(); }

    private:
        std::function<void()> restoreStep;
    };

    /** The saved parameter tree with the tags that the parameter tree writes ("PARAMS", "PARAM"),
        whatever case the document used. A value that is not a finite number is replaced by the
        parameter's current value, so that the parameter keeps it: left out, the framework would
        reset the parameter to its default. */
    juce::ValueTree readParameterTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& apvts)
    {
        const juce::Identifier paramType (StateFormat::paramTag);
        juce::ValueTree tree (apvts.state.getType());
        tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (xml), nullptr);

        // Runs backwards because entries may be removed: a removal then shifts only children
        // already visited.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            auto child = tree.getChild (i);

            if (child.getType() != paramType && child.getType().toString().equalsIgnoreCase (StateFormat::paramTag))
            {
                // A tree node's type is fixed once made, so the entry is rebuilt under the
                // expected tag and put back at the same index.
                juce::ValueTree renamed (paramType);
                renamed.copyPropertiesAndChildrenFrom (child, nullptr);
                tree.removeChild (i, nullptr);
                tree.addChild (renamed, i, nullptr);
                child = renamed;
            }

            const auto value = child.getProperty ("value");

            if (value.isVoid() || std::isfinite ((double) value))
                continue;

            // An id that no parameter answers to has no current value to fall back on, so its
            // entry is dropped.
            if (auto* current = apvts.getRawParameterValue (child.getProperty ("id").toString()))
                child.setProperty ("value", current->load(), nullptr);
            else
                tree.removeChild (i, nullptr);
        }

        return tree;
    }

    // The element returned still belongs to the parent; null when no direct child matches.
    juce::XmlElement* findFirstChild (const juce::XmlElement& parent, const char* tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->hasTagName (tag))
                return child;

        return nullptr;
    }
}

//==============================================================================
juce::MemoryBlock VantrelProcessor::getSlotStateBlock (int slot) const
{
    // While a load is running, or when the slot holds no instance, the block that was to be given
    // to the new instance is returned instead. A save in the middle of a load thus keeps the
    // plug-in's state rather than writing an empty one.
    if (! loading && slot < slotCount && slots[(size_t) slot].instance != nullptr)
    {
        juce::MemoryBlock block;
        slots[(size_t) slot].instance->getStateInformation (block);
        return block;
    }

    return pending.states[(size_t) slot];
}

void VantrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (StateFormat::rootTag);
    root.setAttribute ("version", 1);

    {
        // While a plug-in is hosted, hold the message thread while reading what it owns: the
        // exchange there may otherwise delete the hosted instances being asked for their state.
        const HostCallGate::ScopedHostCall hostCall (hostCalls, [this] { return mayReachHostedInstance(); });

        // Read inside the gate, since the message thread changes the mode under a hold on the same
        // gate.
        root.setAttribute ("mode", mode);

        if (auto params = apvts.copyState().createXml())
            root.addChildElement (params.release());

        if (pluginSet)
        {
            root.addChildElement (currentDescription.createXml().release());

            for (int slot = 0; slot < 2; ++slot)
            {
                const auto block = getSlotStateBlock (slot);

                // An empty block gets no element; on reading, that slot's block simply stays
                // empty.
                if (block.getSize() > 0)
                {
                    auto* state = root.createNewChildElement (StateFormat::stateTag);
                    state->setAttribute ("slot", slot);
                    state->addTextElement (block.toBase64Encoding());
                }
            }

            auto* names = root.createNewChildElement (StateFormat::namesTag);

            for (int k = 0; k < 2; ++k)
            {
                for (int i = 0; i < proxiesPerSlot; ++i)
                {
                    auto* proxy = proxies[(size_t) k][(size_t) i];

                    // An unbound proxy is left out, so the document holds only names that come
                    // from hosted parameters.
                    if (! proxy->isBound())
                        continue;

                    auto* entry = names->createNewChildElement (StateFormat::nameEntryTag);
                    entry->setAttribute ("k", k);
                    entry->setAttribute ("i", i);
                    // The name is saved with its prefix, for example "Mid: Gain", and comes back
                    // whole as the stored name. Binding clears the stored name, so the prefix is
                    // not doubled once the instance is in place.
                    entry->setAttribute ("name", proxy->getName (1024));
                }
            }
        }
    }

    copyXmlToBinary (root, destData);
}

void VantrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Empty data, an unreadable document or a foreign root tag leaves the processor exactly as it
    // was.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = StateFormat::readDocument (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (StateFormat::rootTag))
        return;

    // Set before namesPending below, so that the timer measures its quiet period from this restore
    // and not from an earlier one.
    stateSetTime = juce::Time::getMillisecondCounter();

    if (auto* params = xml->getChildByName (apvts.state.getType()))
        apvts.replaceState (readParameterTree (*params, apvts));

    RestoredPlugin restored;
    // A missing mode attribute reads as 0 and, like any number other than 1, gives Stereo.
    restored.mode = xml->getIntAttribute ("mode") == 1 ? DualMono : Stereo;

    // Without a plug-in element, or when its description fails to load, descriptionValid stays
    // false and the restore ends in an unload.
    if (auto* plugin = findFirstChild (*xml, StateFormat::pluginTag))
        restored.descriptionValid = restored.description.loadFromXml (*plugin);

    for (auto* child : xml->getChildIterator())
    {
        if (! child->hasTagName (StateFormat::stateTag))
            continue;

        const int slot = child->getIntAttribute ("slot", 0);

        if (slot == 0 || slot == 1)
            StateFormat::decodeStateBlock (child->getAllSubText(), restored.states[(size_t) slot]);
    }

    if (auto* names = findFirstChild (*xml, StateFormat::namesTag))
    {
        for (auto* entry : names->getChildIterator())
        {
            if (! entry->hasTagName (StateFormat::nameEntryTag))
                continue;

            const int k = entry->getIntAttribute ("k", -1);
            const int i = entry->getIntAttribute ("i", -1);

            // A missing attribute reads as -1 and fails these checks, which keep both indices
            // inside the proxy arrays. A name given to a bound proxy does not show while the
            // binding lasts.
            if ((k == 0 || k == 1) && juce::isPositiveAndBelow (i, proxiesPerSlot))
                proxies[(size_t) k][(size_t) i]->setStoredName (entry->getStringAttribute ("name"));
        }

        namesPending = true;
    }

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        restorePlugin (restored.mode, restored.description, restored.descriptionValid,
                       restored.states[0], restored.states[1]);
    }
    else
    {
        // Counted before posting, because the message may run, and count down, before post
        // returns.
        ++deferredRestores;

        auto step = [owner = juce::WeakReference<VantrelProcessor> (this), restored = std::move (restored)]
        {
            // If the processor is gone by the time the message arrives, nothing is restored, and
            // the counter has gone with it.
            if (auto* processor = owner.get())
            {
                processor->restorePlugin (restored.mode, restored.description, restored.descriptionValid,
                                          restored.states[0], restored.states[1]);
                --processor->deferredRestores;
            }
        };

        // A message that could not be posted never runs its step, so the count is taken back here.
        if (! (new DeferredStateMessage (std::move (step)))->post())
            --deferredRestores;
    }
}

void VantrelProcessor::restorePlugin (HostingMode restoredMode, const juce::PluginDescription& description,
                                      bool descriptionValid, const juce::MemoryBlock& state0,
                                      const juce::MemoryBlock& state1)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    if (descriptionValid)
    {
        loadPlugin (description, restoredMode, state0, state1, true);
    }
    else
    {
        // Host threads may be saving the mode at the same time.
        const HostCallGate::ScopedHold hold (hostCalls);
        // Set before the unload, which passes the current mode on to the exchange of instances.
        mode = restoredMode;
        unloadPlugin();
    }
}

/*
 * Builds the instances for a plug-in description and makes them live. loadPlugin records the
 * request in pending and starts the first creation; every result arrives in instanceCreated, which
 * either requests the next slot or calls finishLoading. That lays out, restores and prepares the
 * instances before swapInstances exchanges them for the live ones. All of it runs on the message
 * thread, and loadGeneration ties each result to the load that asked for it.
 */
#include "processor/VantrelProcessor.h"

#include "processor/FrameworkLifetime.h"
#include "processor/InstanceLayout.h"
#include "processor/LoadingErrors.h"
#include "processor/ThreadRules.h"

void VantrelProcessor::loadPlugin (const juce::PluginDescription& description, HostingMode newMode,
                                   const juce::MemoryBlock& state0, const juce::MemoryBlock& state1,
                                   bool synchronous)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    // The arguments may be members of this processor (a mode switch passes currentDescription):
    // copy them before anything changes.
    const auto descriptionCopy = description;
    auto state0Copy = state0;
    auto state1Copy = state1;

    // From here on host threads that prepare or save wait for the message thread.
    hostCalls.holdWhileHosting();

    // Also deletes any instance an unfinished earlier load had already created.
    pending = PendingLoad();

    // Results of an earlier load still under way now carry an outdated number, and instanceCreated
    // drops them.
    ++loadGeneration;
    pending.generation = loadGeneration;
    pending.needed = newMode == DualMono ? 2 : 1;
    pending.mode = newMode;
    pending.description = descriptionCopy;
    pending.states[0] = std::move (state0Copy);
    pending.states[1] = std::move (state1Copy);
    pending.loadSynchronously = synchronous;

    loading = true;
    currentDescription = descriptionCopy;
    pluginSet = true;
    mode = newMode;

    setStatusText ("Loading...");
    createNextInstance (pending.generation, 0);
}

juce::AudioPluginFormat* VantrelProcessor::findFormatForDescription() const
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == pending.description.pluginFormatName)
            return format;

    return nullptr;
}

void VantrelProcessor::createNextInstance (int generation, int slot)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    auto* format = findFormatForDescription();

    // The synchronous wish is honoured only if the format can create the plug-in while the message
    // thread is blocked; otherwise the load completes later through the callback.
    if (pending.loadSynchronously && format != nullptr
        && ! format->requiresUnblockedMessageThreadDuringCreation (pending.description))
    {
        // instanceCreated calls back into this method for the second slot, so in Dual mono both
        // instances are created and the load is finished before loadPlugin returns.
        juce::String error;
        auto instance = formatManager.createPluginInstance (pending.description, sampleRate, maxBlockSize, error);
        instanceCreated (generation, slot, std::move (instance), error);
        return;
    }

    formatManager.createPluginInstanceAsync (
        pending.description, sampleRate, maxBlockSize,
        [owner = juce::WeakReference<VantrelProcessor> (this), generation, slot] (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                                                 const juce::String& error)
        {
            if (auto* processor = owner.get())
                processor->instanceCreated (generation, slot, std::move (instance), error);
            // otherwise the instance is deleted here, with the processor gone
        });
}

void VantrelProcessor::instanceCreated (int generation, int slot, std::unique_ptr<juce::AudioPluginInstance> instance,
                                        const juce::String& error)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    // Done before the stale check, so an instance about to be dropped is noted too.
    if (instance != nullptr)
        noteHostedModuleOpened();

    if (generation != loadGeneration)
        return; // a stale result: the instance is deleted on return

    if (instance != nullptr)
    {
        pending.newSlots[(size_t) slot].instance = std::move (instance);

        // In Dual mono needed is 2: the first instance leads to the request for slot 1, the second
        // to finishLoading.
        if (++pending.created < pending.needed)
            createNextInstance (generation, slot + 1);
        else
            finishLoading (generation);

        return;
    }

    // One failure ends the whole load; finishLoading then also discards an instance already
    // created for slot 0.
    pending.error = error.isNotEmpty() ? error : juce::String (loadingerrors::couldNotBeLoaded);
    finishLoading (generation);
}

bool VantrelProcessor::checkInstanceLayout (HostedSlot& slot, HostingMode loadMode, juce::String& error)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    const auto negotiated = instancelayout::negotiate (*slot.instance, loadMode);

    // The slot keeps the counts read whenever a layout was taken, also when they are too small.
    if (negotiated.layoutTaken)
    {
        slot.numIns = negotiated.numIns;
        slot.numOuts = negotiated.numOuts;
    }

    if (negotiated.suits())
        return true;

    error = negotiated.error;
    return false;
}

void VantrelProcessor::finishLoading (int generation)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    if (generation != loadGeneration)
        return;

    auto err = pending.error;

    // The order matters: the layout is settled before the instance is prepared with it, and the
    // listener is added last, so that changes reported during the state restore do not reach this
    // processor.
    for (int i = 0; i < pending.needed && err.isEmpty(); ++i)
    {
        auto& slot = pending.newSlots[(size_t) i];

        if (! checkInstanceLayout (slot, (HostingMode) pending.mode, err))
            break;

        const auto& state = pending.states[(size_t) i];

        // An empty block leaves the instance in the state it was created with.
        if (state.getSize() > 0)
            slot.instance->setStateInformation (state.getData(), (int) state.getSize());

        prepareInstance (slot);
        slot.instance->addListener (this);
    }

    loading = false;

    if (err.isNotEmpty())
    {
        // Slots after the failing one never had the listener added; removing it there has no
        // effect.
        for (auto& slot : pending.newSlots)
        {
            if (slot.instance != nullptr)
                slot.instance->removeListener (this);

            slot.reset();
        }

        pending.error = err;

        // Exchanging in an empty set also removes the instances that were live before, so a failed
        // load does not fall back to the previous plug-in.
        std::array<HostedSlot, 2> nothing;
        swapInstances (nothing, 0, (HostingMode) pending.mode);
        setStatusText (currentDescription.name + " " + err);
        return;
    }

    juce::PluginDescription described;
    pending.newSlots[0].instance->fillInPluginDescription (described);
    currentDescription = described;

    std::array<HostedSlot, 2> newSet;
    const int count = pending.needed;
    const auto newMode = (HostingMode) pending.mode;

    // Moved out first, because resetting pending below deletes whatever its slots still own.
    for (int i = 0; i < count; ++i)
        newSet[(size_t) i] = std::move (pending.newSlots[(size_t) i]);

    pending = PendingLoad();

    // Preparation and exchange both run with the message thread held, so the block size cannot
    // have changed since preparation; a mismatch would still be caught here rather than let a
    // short buffer go live.
    for (int i = 0; i < count; ++i)
        if (newSet[(size_t) i].channelBuffer.getNumSamples() != maxBlockSize)
            prepareInstance (newSet[(size_t) i]);

    swapInstances (newSet, count, newMode);
    setStatusText ({});
}

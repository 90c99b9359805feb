#include "processor/VantrelProcessor.h"

#include "processor/ProxyParam.h"
#include "processor/ThreadRules.h"

void VantrelProcessor::setMode (HostingMode newMode)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    if (newMode == mode)
        return;

    if (! pluginSet)
    {
        const HostCallGate::ScopedHold hold (hostCalls); // host threads may be saving the mode
        mode = newMode;
        sendChangeMessage();
        return;
    }

    // A load still running (or failed) carries the blocks it was given; otherwise both new
    // instances start from the state of the current first instance.
    auto state0 = pending.states[0];
    auto state1 = pending.states[1];

    if (! loading && slotCount > 0 && slots[0].instance != nullptr)
    {
        state0.reset();
        slots[0].instance->getStateInformation (state0);
        state1 = state0;
    }

    loadPlugin (currentDescription, newMode, state0, state1, false);
}

void VantrelProcessor::loadPluginWithCurrentMode (const juce::PluginDescription& description)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    loadPlugin (description, (HostingMode) mode, {}, {}, false);
}

void VantrelProcessor::unloadPlugin()
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    const HostCallGate::ScopedHold hold (hostCalls);

    ++loadGeneration;
    loading = false;
    pluginSet = false;
    pending = PendingLoad();

    for (auto& slotProxies : proxies)
        for (auto* proxy : slotProxies)
            proxy->setStoredName ({});

    std::array<HostedSlot, 2> nothing;
    swapInstances (nothing, 0, (HostingMode) mode);
    hostCalls.endHosting();

    setStatusText ({});
}

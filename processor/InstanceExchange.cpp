#include "processor/VantrelProcessor.h"

#include "processor/ProxyParam.h"
#include "processor/ThreadRules.h"

// The only place where the live hosted instances change. Two synchronous change messages bracket
// the exchange: during the first no instance is visible, so listeners drop their views of the old
// instances before those are deleted; during the second the new instances are live.
void VantrelProcessor::swapInstances (std::array<HostedSlot, 2>& newSlots, int count, HostingMode newMode)
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    swapping = true;
    sendSynchronousChangeMessage();

    for (auto& slotProxies : proxies)
        for (auto* proxy : slotProxies)
            proxy->unbind();

    {
        const juce::SpinLock::ScopedLockType lock (slotLock);

        for (size_t i = 0; i < 2; ++i)
            std::swap (slots[i], newSlots[i]);

        slotCount = count;
        activeMode = newMode;

        for (auto& line : alignLines)
            line.clear();

        for (size_t i = 0; i < 2; ++i)
            liveInstances[i] = (int) i < slotCount ? slots[i].instance.get() : nullptr;
    }

    swapping = false;

    for (auto& old : newSlots)
    {
        if (old.instance != nullptr)
        {
            old.instance->removeListener (this);
            old.instance->releaseResources();
        }

        old.reset();
    }

    updateLatency();
    updateProxyNames();
    sendSynchronousChangeMessage();
}

void VantrelProcessor::setStatusText (const juce::String& text)
{
    {
        const juce::SpinLock::ScopedLockType lock (statusLock);
        statusText = text;
    }

    sendChangeMessage();
}

juce::String VantrelProcessor::getStatusText() const
{
    const juce::SpinLock::ScopedLockType lock (statusLock);
    return statusText;
}

juce::AudioPluginInstance* VantrelProcessor::getInstance (int slotIndex) const
{
    if (swapping || slotIndex < 0 || slotIndex >= slotCount)
        return nullptr;

    return slots[(size_t) slotIndex].instance.get();
}

juce::String VantrelProcessor::getHostedPluginName() const
{
    return pluginSet ? currentDescription.name : juce::String();
}

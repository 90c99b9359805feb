/*
 * Ties the host-facing proxies to the parameters of the live hosted instances and carries reports
 * from those instances back to the host. Value changes and gestures find their proxy by instance
 * and index and go out at once, on the reporting thread. Latency and matrix changes only trigger
 * an async update, handled on the message thread. Name changes wait longer: rebinding sets
 * namesPending, and the timer announces them once the host has settled after a restore.
 */
#include "processor/VantrelProcessor.h"

#include "processor/Parameters.h"
#include "processor/ProxyParam.h"
#include "processor/ThreadRules.h"

namespace
{
    constexpr uint32_t restoreQuietMs = 1000;
    constexpr uint32_t restoreTimeoutMs = 10000;
}

void VantrelProcessor::updateProxyNames()
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    msState = msParam->load() > 0.5f;

    // With no slot filled the stored names stay, so names read from a saved state remain visible
    // until an instance is in place.
    if (slotCount > 0)
        for (auto& slotProxies : proxies)
            for (auto* proxy : slotProxies)
                proxy->setStoredName ({});

    for (int i = 0; i < 2; ++i)
    {
        auto* instance = i < slotCount ? slots[(size_t) i].instance.get() : nullptr;

        juce::String prefix;
        if (slotCount >= 2)
            prefix = msState ? (i == 0 ? "Mid: " : "Side: ") : (i == 0 ? "L: " : "R: ");

        const auto& hostedParameters = instance != nullptr ? instance->getParameters()
                                                           : juce::Array<juce::AudioProcessorParameter*>();

        for (int j = 0; j < proxiesPerSlot; ++j)
        {
            // Proxies past the instance's last parameter, and those of an empty slot, are bound to
            // null, so none keeps a pointer into a replaced instance.
            auto* target = j < hostedParameters.size() ? hostedParameters.getUnchecked (j) : nullptr;
            proxies[(size_t) i][(size_t) j]->bind (target, target != nullptr ? prefix : juce::String());
        }
    }

    namesPending = true;
}

ProxyParam* VantrelProcessor::findProxyParam (juce::AudioProcessor* instance, int parameterIndex) const
{
    if (swapping || parameterIndex < 0 || parameterIndex >= proxiesPerSlot || instance == nullptr)
        return nullptr;

    for (size_t i = 0; i < liveInstances.size(); ++i)
    {
        if (liveInstances[i].load() == instance)
        {
            auto* proxy = proxies[i][(size_t) parameterIndex];
            return proxy->isBound() ? proxy : nullptr;
        }
    }

    return nullptr;
}

void VantrelProcessor::audioProcessorParameterChanged (juce::AudioProcessor* instance, int parameterIndex, float newValue)
{
    // Notifies listeners only; setting the value here would send it back into the hosted parameter
    // it came from.
    if (auto* proxy = findProxyParam (instance, parameterIndex))
        proxy->sendValueChangedMessageToListeners (newValue);
}

void VantrelProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details)
{
    if (details.latencyChanged)
        triggerAsyncUpdate();
}

void VantrelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* instance, int parameterIndex)
{
    if (auto* proxy = findProxyParam (instance, parameterIndex))
        proxy->forwardGestureBegin();
}

void VantrelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* instance, int parameterIndex)
{
    if (auto* proxy = findProxyParam (instance, parameterIndex))
        proxy->forwardGestureEnd();
}

void VantrelProcessor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void VantrelProcessor::handleAsyncUpdate()
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    updateLatency();

    const bool current = msParam->load() > 0.5f;

    if (current != msState.load())
    {
        if (slotCount >= 2)
            updateProxyNames();
        else
            msState = current;
    }

    sendChangeMessage();
}

void VantrelProcessor::timerCallback()
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    if (namesPending && isHostSettled())
        announceNameChange();
}

bool VantrelProcessor::isHostSettled() const
{
    const uint32_t now = juce::Time::getMillisecondCounter();
    const uint32_t restoredAt = stateSetTime.load();
    // Unsigned subtraction survives the counter's wrap. After a restore at 5000, time 5800 gives
    // 800, too early; at 6200 a lastProcessTime of 6100 settles it, and without one the wait lasts
    // until 15001.
    const uint32_t since = now - restoredAt;

    if (since <= restoreQuietMs)
        return false;

    if ((int32_t) (lastProcessTime.load() - restoredAt) > 0)
        return true;

    return since > restoreTimeoutMs;
}

void VantrelProcessor::announceNameChange()
{
    VANTREL_ASSERT_MESSAGE_THREAD();

    // Cleared first, so that a request raised during the host call is kept for a later tick.
    namesPending = false;
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
}

#include "processor/ProxyParam.h"

#include "processor/MessageThreadLock.h"

ProxyParam::ProxyParam (int slotIndex, int parameterIndex)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { makeParameterID (slotIndex, parameterIndex), 1 },
                                           {}),
      slot (slotIndex),
      index (parameterIndex)
{
}

juce::String ProxyParam::makeParameterID (int slotIndex, int parameterIndex)
{
    // Slot 0 with index 0 gives "a001", slot 1 with index 127 gives "b128". Hosts identify the
    // parameter by this string, so changing the scheme breaks saved automation.
    return juce::String (slotIndex == 0 ? "a" : "b") + juce::String (parameterIndex + 1).paddedLeft ('0', 3);
}

juce::String ProxyParam::defaultName() const
{
    return (slot == 0 ? "Mid " : "Side ") + juce::String (index + 1);
}

float ProxyParam::getValue() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return target != nullptr ? target->getValue() : storedValue;
}

void ProxyParam::setValue (float newValue)
{
    // The spin lock is not re-entrant. A hosted parameter may report its change back during this
    // call, and findProxyParam then relies on isBound taking no lock.
    const juce::SpinLock::ScopedLockType sl (lock);

    // A bound write leaves storedValue alone, so after unbinding the proxy returns to the value it
    // held before.
    if (target != nullptr)
        target->setValue (newValue);
    else
        storedValue = juce::jlimit (0.0f, 1.0f, newValue);
}

// The hosted parameter may take its time over these (a VST3 parameter's text conversions wait for
// the message thread, and a third-party one may be slow), so the proxy's lock, which the audio
// thread takes for every automation point, is held only to read the binding. While bound, the
// message-thread lock is held around the whole call instead: it is taken before the proxy's lock,
// and the exchange, which runs on the message thread, cannot unbind and delete the target
// meanwhile. Unbound, nothing needs the message thread.
template <typename BoundFn, typename UnboundFn>
auto ProxyParam::forward (BoundFn&& bound, UnboundFn&& unbound) const
{
    if (currentTarget() == nullptr)
        return unbound();

    const ScopedMessageThreadLock messageThreadLock;

    if (auto* t = currentTarget())
        return bound (*t);

    return unbound();
}

juce::AudioProcessorParameter* ProxyParam::currentTarget() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return target;
}

float ProxyParam::getDefaultValue() const
{
    return forward ([] (auto& t) { return t.getDefaultValue(); }, [] { return 0.0f; });
}

juce::String ProxyParam::getName (int maximumStringLength) const
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // The prefix is added before cutting, so the limit covers both: "Side: " and "Cutoff" at 8
    // characters give "Side: Cu".
    if (target != nullptr)
        return (prefix + target->getName (1024)).substring (0, maximumStringLength);

    return (storedName.isNotEmpty() ? storedName : defaultName()).substring (0, maximumStringLength);
}

juce::String ProxyParam::getLabel() const
{
    return forward ([] (auto& t) { return t.getLabel(); }, [] { return juce::String(); });
}

int ProxyParam::getNumSteps() const
{
    return forward ([] (auto& t) { return t.getNumSteps(); },
                    [] { return juce::AudioProcessor::getDefaultNumParameterSteps(); });
}

bool ProxyParam::isDiscrete() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return target != nullptr && target->isDiscrete();
}

bool ProxyParam::isBoolean() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return target != nullptr && target->isBoolean();
}

juce::String ProxyParam::getText (float normalisedValue, int maximumStringLength) const
{
    return forward ([&] (auto& t) { return t.getText (normalisedValue, maximumStringLength); },
                    [&] { return juce::String (normalisedValue, 2); });
}

float ProxyParam::getValueForText (const juce::String& text) const
{
    // Unbound, the number read is kept to the normalised range that getValue and setValue use.
    return forward ([&] (auto& t) { return t.getValueForText (text); },
                    [&] { return juce::jlimit (0.0f, 1.0f, text.getFloatValue()); });
}

juce::StringArray ProxyParam::getAllValueStrings() const
{
    return forward ([] (auto& t) { return t.getAllValueStrings(); }, [] { return juce::StringArray(); });
}

void ProxyParam::bind (juce::AudioProcessorParameter* newTarget, const juce::String& newPrefix)
{
    bool targetChanged = false;

    {
        // This scope ends before the gesture is closed, because the listeners told of it may read
        // this proxy and would then wait on the same lock.
        const juce::SpinLock::ScopedLockType sl (lock);
        // Binding the same parameter again with another prefix, as when M/S is toggled, does not
        // end a gesture in progress.
        targetChanged = (target != newTarget);
        target = newTarget;
        // Mirrors the target for isBound, which must not take the lock.
        bound = newTarget != nullptr;
        prefix = newPrefix;

        if (newTarget != nullptr)
            storedName = {};
    }

    // A hosted parameter that goes away in the middle of a gesture would leave the host's
    // gesture open for good.
    if (targetChanged && gestureOpen.exchange (false))
        endChangeGesture();
}

void ProxyParam::setStoredName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    storedName = name;
}

void ProxyParam::forwardGestureBegin()
{
    // Only the change from closed to open is passed on, so a repeated begin reaches the host once.
    if (! gestureOpen.exchange (true))
        beginChangeGesture();
}

void ProxyParam::forwardGestureEnd()
{
    // An end without an open gesture is swallowed, including one that arrives after bind has
    // already closed it.
    if (gestureOpen.exchange (false))
        endChangeGesture();
}

//==============================================================================
ListMarker::ListMarker()
    : juce::AudioProcessorParameterWithID (juce::ParameterID { "names_marker", 1 }, "(slot names)")
{
}

juce::String ListMarker::getName (int maximumStringLength) const
{
    return juce::String ("(slot names)").substring (0, maximumStringLength);
}

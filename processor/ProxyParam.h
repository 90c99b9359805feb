#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** A host parameter that stands for the parameter at the same position in a hosted instance.
    While bound it forwards value, text, steps and name to that parameter; while unbound it keeps
    a value of its own and shows a stored or default name.

    Derived from AudioProcessorParameterWithID so that the VST3 wrapper gives the host its string
    ID ("a001" .. "b128") rather than its index. */
class ProxyParam : public juce::AudioProcessorParameterWithID
{
public:
    ProxyParam (int slotIndex, int parameterIndex);

    static juce::String makeParameterID (int slotIndex, int parameterIndex);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return true; }
    juce::StringArray getAllValueStrings() const override;

    /** Binds the proxy to a hosted parameter (null unbinds) with a name prefix. Binding to a
        parameter forgets the stored name. Ends a gesture that was left open on the old binding. */
    void bind (juce::AudioProcessorParameter* newTarget, const juce::String& newPrefix);
    void unbind() { bind (nullptr, {}); }

    void setStoredName (const juce::String& name);

    /** Whether a hosted parameter is bound. Takes no lock: hosted instances ask it from any
        thread, the audio thread among them, also while the proxy forwards a call under its lock. */
    bool isBound() const noexcept { return bound.load(); }

    /** Gestures of the hosted parameter, passed on to the host. */
    void forwardGestureBegin();
    void forwardGestureEnd();

    const int slot;
    const int index;

private:
    juce::String defaultName() const;
    juce::AudioProcessorParameter* currentTarget() const;

    /** Calls bound with the hosted parameter, or unbound when there is none. */
    template <typename BoundFn, typename UnboundFn>
    auto forward (BoundFn&& bound, UnboundFn&& unbound) const;

    mutable juce::SpinLock lock;
    juce::AudioProcessorParameter* target = nullptr;
    juce::String prefix;
    juce::String storedName;
    float storedValue = 0.0f;
    std::atomic<bool> bound { false };
    std::atomic<bool> gestureOpen { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProxyParam)
};

/** The last host parameter, "(slot names)": a fixed marker behind the proxies. */
class ListMarker : public juce::AudioProcessorParameterWithID
{
public:
    ListMarker();

    float getValue() const override { return 0.0f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    bool isAutomatable() const override { return false; }
};

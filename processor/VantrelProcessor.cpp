#include "processor/VantrelProcessor.h"

#include "editor/VantrelEditor.h"
#include "processor/FrameworkLifetime.h"
#include "processor/MessageThreadLock.h"
#include "processor/Parameters.h"
#include "processor/ProxyParam.h"

VantrelProcessor::VantrelProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    inMidParam = apvts.getRawParameterValue (ParamIDs::inMid);
    inSideParam = apvts.getRawParameterValue (ParamIDs::inSide);
    outMidParam = apvts.getRawParameterValue (ParamIDs::outMid);
    outSideParam = apvts.getRawParameterValue (ParamIDs::outSide);
    listenParam = apvts.getRawParameterValue (ParamIDs::listen);
    bypassParam = apvts.getRawParameterValue (ParamIDs::bypass);
    msParam = apvts.getRawParameterValue (ParamIDs::ms);

    apvts.addParameterListener (ParamIDs::ms, this);
    bypassParameter = apvts.getParameter (ParamIDs::bypass);

    for (int slot = 0; slot < 2; ++slot)
    {
        for (int index = 0; index < proxiesPerSlot; ++index)
        {
            auto* proxy = new ProxyParam (slot, index);
            proxies[(size_t) slot][(size_t) index] = proxy;
            addParameter (proxy);
        }
    }

    listMarker = new ListMarker();
    addParameter (listMarker);

    formatManager.addFormat (new juce::VST3PluginFormat());

    // Weak references are handed out from host threads (deferred restores) as well as the message
    // thread; make the shared pointer now, while nothing else can race for it.
    juce::WeakReference<VantrelProcessor> { this };

    // Inside a plug-in wrapper the framework must outlive this module's last instance: see
    // keepFrameworkUntilProcessEnds. Tests that make processors directly leave it alone.
    if (wrapperType != wrapperType_Undefined)
        keepFrameworkUntilProcessEnds();

    startTimer (100);
    runDeveloperLoadSwitch();
}

VantrelProcessor::~VantrelProcessor()
{
    // A host may destroy the plug-in on a thread of its own. Holding the message thread while the
    // timer, the asynchronous update and the weak references are shut down makes sure none of
    // their callbacks is running there, or starts, once the processor begins to go.
    const ScopedMessageThreadLock messageThreadLock;

    stopTimer();
    apvts.removeParameterListener (ParamIDs::ms, this);
    cancelPendingUpdate();
    masterReference.clear();
    detachFromHostedInstances();

    // A hosted instance may have reported a latency change after the first cancel and before it
    // stopped being listened to; that update must not run while the members are destroyed.
    cancelPendingUpdate();
}

void VantrelProcessor::detachFromHostedInstances()
{
    // Hosted instances may still notify from their own threads while they are torn down: stop
    // listening and drop every binding before the instances and members go.
    for (auto& live : liveInstances)
        live = nullptr;

    for (auto* slotsToDetach : { &slots, &pending.newSlots })
        for (auto& slot : *slotsToDetach)
            if (slot.instance != nullptr)
                slot.instance->removeListener (this);

    for (auto& slotProxies : proxies)
        for (auto* proxy : slotProxies)
            proxy->unbind();
}

const juce::String VantrelProcessor::getName() const { return "Orvane Vantrel"; }
bool VantrelProcessor::acceptsMidi() const { return false; }
bool VantrelProcessor::producesMidi() const { return false; }
juce::AudioProcessorParameter* VantrelProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* VantrelProcessor::createEditor()
{
    return new VantrelEditor (*this);
}

bool VantrelProcessor::hasEditor() const { return true; }
int VantrelProcessor::getNumPrograms() { return 1; }
int VantrelProcessor::getCurrentProgram() { return 0; }
void VantrelProcessor::setCurrentProgram (int) {}
const juce::String VantrelProcessor::getProgramName (int) { return "Default"; }
void VantrelProcessor::changeProgramName (int, const juce::String&) {}

bool VantrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

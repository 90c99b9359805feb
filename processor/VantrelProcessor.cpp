#include "processor/VantrelProcessor.h"

#include "processor/Parameters.h"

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

    formatManager.addFormat (new juce::VST3PluginFormat());

    startTimer (100);
}

VantrelProcessor::~VantrelProcessor()
{
    stopTimer();
    apvts.removeParameterListener (ParamIDs::ms, this);
    cancelPendingUpdate();
    masterReference.clear();
}

const juce::String VantrelProcessor::getName() const { return "Orvane Vantrel"; }
bool VantrelProcessor::acceptsMidi() const { return false; }
bool VantrelProcessor::producesMidi() const { return false; }
juce::AudioProcessorParameter* VantrelProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* VantrelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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

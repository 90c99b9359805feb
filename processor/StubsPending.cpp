/*
 * Gives empty bodies to the saved-state, listener, asynchronous-update and timer overrides that
 * the processor class declares, so that it links; the 100 ms timer and the "ms" parameter listener
 * set up by the constructor therefore call into functions that change nothing.
 */
#include "processor/VantrelProcessor.h"

// Temporary definitions until the hosting and state code lands.
void VantrelProcessor::getStateInformation (juce::MemoryBlock&) {}
void VantrelProcessor::setStateInformation (const void*, int) {}
void VantrelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) {}
void VantrelProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) {}
void VantrelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) {}
void VantrelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) {}
void VantrelProcessor::parameterChanged (const juce::String&, float) {}
void VantrelProcessor::handleAsyncUpdate() {}
void VantrelProcessor::timerCallback() {}

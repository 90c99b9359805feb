#include "processor/VantrelProcessor.h"

// The framework's format wrappers create every instance of the plug-in through this function.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantrelProcessor();
}

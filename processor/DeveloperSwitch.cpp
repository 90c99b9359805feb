#include "processor/VantrelProcessor.h"

#include <cstdlib>

// VNT_BENCH_HOSTED names a plug-in to load once at start, by name and identifier, in the
// Audio Unit format; VNT_BENCH_MODE=dual asks for two mono instances. No Audio Unit format is
// registered here, so the load ends with the framework's "no compatible format" status.
void VantrelProcessor::runDeveloperLoadSwitch()
{
    const char* hosted = std::getenv ("VNT_BENCH_HOSTED");

    if (hosted == nullptr)
        return;

    juce::PluginDescription description;
    description.name = juce::String::fromUTF8 (hosted);
    description.fileOrIdentifier = description.name;
    description.pluginFormatName = "AudioUnit";

    const char* modeSwitch = std::getenv ("VNT_BENCH_MODE");
    mode = (modeSwitch != nullptr && juce::String::fromUTF8 (modeSwitch) == "dual") ? DualMono : Stereo;

    juce::MessageManager::callAsync ([owner = juce::WeakReference<VantrelProcessor> (this), description]
    {
        if (auto* processor = owner.get())
            processor->loadPlugin (description, (HostingMode) processor->mode, {}, {}, false);
    });
}

#pragma once

#include "processor/HostedSlot.h"
#include "processor/HostingMode.h"

#include <array>

/** The load in progress, or the last failed load: what was asked for, the instances created so
    far and the saved state blocks they are to be given. Resetting it (assigning a fresh record)
    deletes any instance it still holds. */
struct PendingLoad
{
    int generation = 0;
    int needed = 0;
    int created = 0;
    int mode = Stereo;
    juce::PluginDescription description;
    std::array<HostedSlot, 2> newSlots;
    std::array<juce::MemoryBlock, 2> states;
    juce::String error;
    bool loadSynchronously = false;
};

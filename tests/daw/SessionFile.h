#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Audio and plug-in state in an Ardour 7 session folder. Ardour 7.3's Lua tool cannot import audio
// without its editor, so a signal is placed the way a recording leaves it: one mono float WAV
// file for each channel in the session's audio folder, a source entry for each file and a
// stereo region on the track's playlist in the session file (its fades off, so that the region
// plays its samples unchanged), and the session range around it.
namespace daw
{
    /** Places the two channels of the signal at the start of the named track's playlist and
        makes the session range span it. The session must be closed. */
    bool placeStereoSignal (const juce::File& sessionFolder, const juce::String& sessionName,
                            const juce::String& trackName, const juce::AudioBuffer<float>& signal,
                            double sampleRate, juce::String& error);

    /** Gives the first VST3 plug-in with this class ID on the named track a component state, in
        the session file (as Ardour saves it: the VST3 preset layout, a component state chunk and
        the chunk list, in Base64). Ardour hands it to the plug-in when it opens the session. The
        saved parameter values are removed, so that Ardour restores the plug-in from the state
        alone. The session must be closed.

        (Ardour 7.3 can load the same layout from a user preset, but loading a preset into a
        VST3 built with JUCE hangs it: JUCE's controller calls restartComponent inside
        setComponentState, and Ardour's restartComponent waits for the lock its preset loading
        already holds. Opening a session takes no such lock.) */
    bool setPluginState (const juce::File& sessionFolder, const juce::String& sessionName,
                         const juce::String& trackName, const juce::String& classId,
                         const juce::MemoryBlock& componentState, juce::String& error);

    /** The component state of the first VST3 plug-in with this class ID on the named track, as
        Ardour saved it in the session file; empty when there is none. */
    juce::MemoryBlock pluginState (const juce::File& sessionFolder, const juce::String& sessionName,
                                   const juce::String& trackName, const juce::String& classId);

    /** Reads a WAV file (Ardour's export) into a buffer; false when it cannot be read. */
    bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& result, double& sampleRate);
}

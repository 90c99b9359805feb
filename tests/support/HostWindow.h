#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
    /** A host's top-level window on the display around a plug-in's editor; it follows the size
        the editor asks for. */
    struct HostWindow : juce::Component, private juce::ComponentListener
    {
        explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
        {
            addAndMakeVisible (editor);
            editor.addComponentListener (this);
            setSize (editor.getWidth(), editor.getHeight());
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        // The editor may already have gone: hosts delete it before or after their window.
        ~HostWindow() override
        {
            if (watched != nullptr)
                editor.removeComponentListener (this);
        }

        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized && watched != nullptr)
                setSize (editor.getWidth(), editor.getHeight());
        }

        juce::AudioProcessorEditor& editor;
        juce::Component::SafePointer<juce::Component> watched { &editor };
    };
}

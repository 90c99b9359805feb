#pragma once

#include "processor/VantrelProcessor.h"
#include "support/EditorAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport
{
    /** A processor and, once opened, its window, as a host makes them: the window is created
        through createEditor and deleted before the processor. */
    struct EditorRig
    {
        EditorRig() = default;
        ~EditorRig() { close(); }

        VantrelEditor& open()
        {
            close();
            auto* created = processor.createEditor();
            editor.reset (dynamic_cast<VantrelEditor*> (created));

            if (editor == nullptr)
                delete created;

            access = std::make_unique<EditorAccess> (*editor);
            return *editor;
        }

        void close()
        {
            access.reset();
            editor.reset();
        }

        /** The processor's own parameter, normalised as the host sees it. */
        float hostValue (const char* parameterID) { return processor.apvts.getParameter (parameterID)->getValue(); }

        /** The processor's own parameter in its plain units. */
        float plainValue (const char* parameterID) { return processor.apvts.getRawParameterValue (parameterID)->load(); }

        /** Design units of a window size in pixels, as the window's layout computes them. */
        static int designUnits (int pixels) { return juce::roundToInt ((float) pixels / 1.2f); }

        VantrelProcessor processor;
        std::unique_ptr<VantrelEditor> editor;
        std::unique_ptr<EditorAccess> access;

        EditorRig (const EditorRig&) = delete;
        EditorRig& operator= (const EditorRig&) = delete;
    };

    /** The same as a test fixture: the window goes when the test ends. */
    class EditorTest : public ::testing::Test, public EditorRig
    {
    protected:
        void TearDown() override { close(); }
    };
}

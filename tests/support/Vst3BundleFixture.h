#pragma once

#include "support/TestSignal.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef VANTREL_TEST_BUNDLE
 #error "Tests that load the built plug-in need VANTREL_TEST_BUNDLE"
#endif

namespace testsupport
{
    /** A test that loads the built VST3 bundle in this process, as a host does. Each test
        scans the bundle afresh; the module itself stays loaded between tests. */
    class Vst3BundleTest : public ::testing::Test
    {
    protected:
        static juce::File bundle() { return juce::File (VANTREL_TEST_BUNDLE); }

        void SetUp() override
        {
            ASSERT_TRUE (bundle().isDirectory()) << "not built: " << bundle().getFullPathName();
            descriptions = host.describe (bundle());
            ASSERT_EQ (descriptions.size(), 1) << "the bundle should hold exactly one plug-in";
        }

        const juce::PluginDescription& description() const { return descriptions.getReference (0); }

        std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 44100.0, int blockSize = 512)
        {
            juce::String error;
            auto instance = host.createInstance (description(), sampleRate, blockSize, error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        /** Turns one input sample pair into the output expected for it. */
        using Expectation = std::function<void (float& left, float& right)>;

        /** Processes blocks of the test signal of the given size, continuing from and advancing
            position, and returns how far the output strays at most from the input, or from
            what the expectation makes of the input. */
        static float processTestSignal (juce::AudioPluginInstance& instance, double sampleRate, int blockSize,
                                        int numBlocks, juce::int64& position, const Expectation& expectation = {})
        {
            juce::AudioBuffer<float> buffer (2, blockSize), expected (2, blockSize);
            juce::MidiBuffer midi;
            float worst = 0.0f;

            for (int b = 0; b < numBlocks; ++b)
            {
                fillStereoTestSignal (buffer, position, sampleRate);
                expected.makeCopyOf (buffer, true);

                if (expectation)
                    for (int i = 0; i < blockSize; ++i)
                        expectation (expected.getWritePointer (0)[i], expected.getWritePointer (1)[i]);

                instance.processBlock (buffer, midi);
                midi.clear();
                worst = std::max (worst, maxStereoDifference (buffer, expected));
                position += blockSize;
            }

            return worst;
        }

        /** The output of the Mid/Side path with these linear input gains and all else at its
            defaults. */
        static Expectation midSideGains (float midGain, float sideGain)
        {
            return [=] (float& left, float& right)
            {
                const float mid = (left + right) * 0.5f * midGain;
                const float side = (left - right) * 0.5f * sideGain;
                left = mid + side;
                right = mid - side;
            };
        }

        Vst3Host host;
        juce::Array<juce::PluginDescription> descriptions;
    };
}

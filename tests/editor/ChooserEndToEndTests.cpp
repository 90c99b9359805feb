// A new user's first session, on the display (under Xvfb): the built bundle loaded through the
// framework's VST3 hosting with a private home whose VST3 folder holds one of Debian's zam-plugins,
// its window opened in a host's window, a gate chosen from the chooser by category with
// real pointer input, audio processed with its make-up gain set, Dual mono chosen by the mode tab,
// and the plug-in taken out again from the chooser.
//
// The plug-in's window belongs to the bundle's own copy of the framework, so the test reaches it
// only as a user does: through the X server (pointer moves and clicks from the XTEST extension),
// finding the menu windows the bundle opens among the display's top-level windows.
#include "editor/PluginCatalogue.h"
#include "support/CatalogueTree.h"
#include "support/HostWindow.h"
#include "support/MessagePump.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3BundleFixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <iostream>
#include <set>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int firstProxyIndex = 7;
    constexpr int proxiesPerSlot = 128;
    // A stereo gate: its name files it under Dynamics (it brings no module information), and with a
    // tone far above its threshold it stays open, so what it does to the tone is its make-up gain.
    const char* const zamPlugin = "ZamGateX2";

    // Menu item heights at the window's menu scale: items, section headers, separators.
    constexpr int itemHeight = 24, headerHeight = 36, separatorHeight = 12;

    /** The pointer as a user moves it, and the display's top-level windows. */
    class Pointer
    {
    public:
        Pointer() : display (XOpenDisplay (nullptr)) {}
        ~Pointer() { if (display != nullptr) XCloseDisplay (display); }

        bool isOpen() const { return display != nullptr; }

        bool hasTestExtension() const
        {
            int event = 0, error = 0, major = 0, minor = 0;
            return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
        }

        void moveTo (juce::Point<int> p)
        {
            XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
            XFlush (display);
            testsupport::pumpMessagesFor (150);
        }

        void click (juce::Point<int> p)
        {
            moveTo (p);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XFlush (display);
            testsupport::pumpMessagesFor (80);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
            testsupport::pumpMessagesFor (150);
        }

        /** The screen bounds of every viewable top-level window, keyed by window. */
        std::map<Window, juce::Rectangle<int>> topLevelWindows()
        {
            std::map<Window, juce::Rectangle<int>> result;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return result;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;

                if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    result[children[i]] = { attributes.x, attributes.y, attributes.width, attributes.height };
            }

            if (children != nullptr)
                XFree (children);

            return result;
        }

        /** Waits for a viewable top-level window that was not among the known ones. */
        juce::Rectangle<int> waitForNewWindow (std::set<Window>& known)
        {
            juce::Rectangle<int> found;

            testsupport::pumpUntil ([&]
            {
                for (const auto& [window, bounds] : topLevelWindows())
                    if (known.insert (window).second)
                        found = bounds;

                return ! found.isEmpty();
            }, 5000);

            // A menu ignores a release that comes within a quarter of a second of its opening.
            testsupport::pumpMessagesFor (400);
            return found;
        }

        std::set<Window> currentWindows()
        {
            std::set<Window> windows;
            for (const auto& entry : topLevelWindows())
                windows.insert (entry.first);
            return windows;
        }

    private:
        Display* display;
    };

    /** The centre of an item in a menu window whose items have the given heights: the menu's
        border is what its height leaves around them. */
    juce::Point<int> itemCentre (juce::Rectangle<int> menu, const std::vector<int>& heights, size_t index)
    {
        int total = 0, above = 0;

        for (size_t i = 0; i < heights.size(); ++i)
        {
            total += heights[i];
            above += i < index ? heights[i] : 0;
        }

        const int border = (menu.getHeight() - total) / 2;
        return { menu.getCentreX(), menu.getY() + border + above + heights[index] / 2 };
    }

    /** Root mean square of one channel over the buffer. */
    double rms (const juce::AudioBuffer<float>& buffer, int channel)
    {
        double sum = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
        return std::sqrt (sum / buffer.getNumSamples());
    }

    class ChooserEndToEnd : public testsupport::Vst3BundleTest
    {
    protected:
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no display: run under xvfb-run";

            if (! pointer.hasTestExtension())
                GTEST_SKIP() << "the display has no XTEST extension";

            zamBundle = testsupport::unpackedZamBundle (zamPlugin);

            if (zamBundle == juce::File())
                GTEST_SKIP() << testsupport::zamPluginsUnavailableReason();

            // A new user's home: nothing but the one plug-in in the VST3 folder.
            ASSERT_TRUE (home.userVst3Folder().createDirectory());
            ASSERT_TRUE (zamBundle.copyDirectoryTo (home.userVst3Folder().getChildFile (zamBundle.getFileName())));

            Vst3BundleTest::SetUp();
            instance = createInstance (sampleRate, blockSize);
            ASSERT_NE (instance, nullptr);
            instance->enableAllBuses();
            instance->prepareToPlay (sampleRate, blockSize);
        }

        void TearDown() override
        {
            window.reset();
            editor.reset();
            testsupport::pumpMessagesFor (50);

            if (instance != nullptr)
                instance->releaseResources();

            instance.reset();
        }

        /** The saved state's document, as a host stores it. */
        std::unique_ptr<juce::XmlElement> savedDocument()
        {
            juce::MemoryBlock block;
            instance->getStateInformation (block);
            auto hostState = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

            if (hostState == nullptr)
                return {};

            auto* component = hostState->getChildByName ("IComponent");

            if (component == nullptr)
                return {};

            juce::MemoryBlock inner;
            inner.fromBase64Encoding (component->getAllSubText());
            return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
        }

        juce::String hostedName()
        {
            auto document = savedDocument();
            auto* plugin = document != nullptr ? document->getChildByName ("PLUGIN") : nullptr;
            return plugin != nullptr ? plugin->getStringAttribute ("name") : juce::String();
        }

        int savedMode()
        {
            auto document = savedDocument();
            return document != nullptr ? document->getIntAttribute ("mode", -1) : -1;
        }

        struct Gains { double left, right, mid, side; };

        /** The output level over the input level, in decibels, of each channel and of Mid and
            Side, for a steady tone (after the first blocks, so that ramps and latency have passed). */
        Gains gainInDecibels()
        {
            juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize), output (2, blockSize * 40);
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> dry (2, blockSize * 40);

            for (int b = 0; b < 60; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const double t = (double) (position + i) / sampleRate;
                    buffer.setSample (0, i, (float) (0.03 * std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * t)));
                    buffer.setSample (1, i, (float) (0.02 * std::sin (2.0 * juce::MathConstants<double>::pi * 661.5 * t + 1.0)));
                }

                input.makeCopyOf (buffer, true);
                instance->processBlock (buffer, midi);
                midi.clear();
                position += blockSize;

                if (b >= 20)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        output.copyFrom (ch, (b - 20) * blockSize, buffer, ch, 0, blockSize);
                        dry.copyFrom (ch, (b - 20) * blockSize, input, ch, 0, blockSize);
                    }
            }

            const auto ratio = [] (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel)
            {
                return juce::Decibels::gainToDecibels (rms (out, channel) / rms (in, channel));
            };

            const auto midSide = [] (const juce::AudioBuffer<float>& lr)
            {
                juce::AudioBuffer<float> ms (2, lr.getNumSamples());
                for (int i = 0; i < lr.getNumSamples(); ++i)
                {
                    ms.setSample (0, i, (lr.getSample (0, i) + lr.getSample (1, i)) * 0.5f);
                    ms.setSample (1, i, (lr.getSample (0, i) - lr.getSample (1, i)) * 0.5f);
                }
                return ms;
            };

            const auto outMS = midSide (output), inMS = midSide (dry);
            return { ratio (output, dry, 0), ratio (output, dry, 1), ratio (outMS, inMS, 0), ratio (outMS, inMS, 1) };
        }

        /** Where a point of the plug-in's window (in its design units) lies on the screen. */
        juce::Point<int> onScreen (float designX, float designY) const
        {
            return editor->getScreenPosition() + juce::Point<float> (designX * 1.2f, designY * 1.2f).roundToInt();
        }

        juce::Point<int> pluginField() const { return onScreen (20.0f + 125.0f, 162.0f + 13.0f); }
        juce::Point<int> dualMonoTab() const { return onScreen (342.0f + 29.0f, 162.0f + 13.0f); }

        testsupport::TemporaryHome home;
        Pointer pointer;
        juce::File zamBundle;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<testsupport::HostWindow> window;
        juce::int64 position = 0;
    };
}

TEST_F (ChooserEndToEnd, ChoosesAZamPluginByCategoryHearsItSwitchesToDualMonoAndTakesItOut)
{
    // The chooser lists what the framework's VST3 folders hold, which may include system folders
    // with anything installed: the path to the plug-in is worked out from the same catalogue.
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    const auto catalogue = buildPluginCatalogue (formats);
    const auto zamPath = home.userVst3Folder().getChildFile (zamBundle.getFileName()).getFullPathName();

    ASSERT_EQ (catalogue.groups.size(), 1);
    const auto& group = catalogue.groups.getReference (0);
    const auto dynamics = group.byCategory.find ("Dynamics");
    ASSERT_NE (dynamics, group.byCategory.end()) << zamPlugin << " should be listed under Dynamics";

    std::vector<int> groupHeights { headerHeight };
    size_t dynamicsIndex = 0;
    for (const auto* name : { "EQ", "Dynamics", "Pitch Shift", "Reverb", "Delay", "Modulation", "Harmonic",
                              "Noise Reduction", "Dither", "Sound Field", "Other" })
        if (group.byCategory.count (name) != 0)
        {
            if (juce::String (name) == "Dynamics")
                dynamicsIndex = groupHeights.size();
            groupHeights.push_back (itemHeight);
        }
    groupHeights.push_back (separatorHeight);
    groupHeights.push_back (headerHeight);
    for (size_t i = 0; i < group.byMaker.size(); ++i)
        groupHeights.push_back (itemHeight);

    std::vector<int> dynamicsHeights;
    size_t zamIndex = dynamics->second.size();
    for (int i = 0; i < dynamics->second.size(); ++i)
    {
        const auto& item = dynamics->second.getReference (i);
        if (catalogue.entries[item.id - 1].fileOrIdentifier == zamPath)
            zamIndex = (size_t) i;
        dynamicsHeights.push_back (itemHeight);
    }
    ASSERT_LT (zamIndex, dynamicsHeights.size()) << zamPath << " is not under Dynamics";

    // The dry path first: with nothing hosted the output is the input.
    {
        const auto gains = gainInDecibels();
        EXPECT_NEAR (gains.left, 0.0, 0.01);
        EXPECT_NEAR (gains.right, 0.0, 0.01);
    }

    // The plug-in's window, in a host's window on the display.
    ASSERT_TRUE (instance->hasEditor());
    editor.reset (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    window = std::make_unique<testsupport::HostWindow> (*editor);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return editor->getWidth() == 888 && editor->getHeight() == 357; }, 10000))
        << editor->getWidth() << " x " << editor->getHeight();
    testsupport::pumpMessagesFor (300);

    // A click on the plug-in field opens the chooser: the group, then its categories, then the
    // plug-ins of Dynamics, each a new top-level window.
    auto known = pointer.currentWindows();
    pointer.click (pluginField());
    const auto top = pointer.waitForNewWindow (known);
    ASSERT_FALSE (top.isEmpty()) << "no chooser menu opened";
    EXPECT_EQ (top.getHeight() % 2, 0);

    pointer.moveTo (itemCentre (top, { itemHeight }, 0));
    auto groupMenu = pointer.waitForNewWindow (known);
    if (groupMenu.isEmpty())
    {
        pointer.click (itemCentre (top, { itemHeight }, 0));
        groupMenu = pointer.waitForNewWindow (known);
    }
    ASSERT_FALSE (groupMenu.isEmpty()) << "the group's submenu did not open";

    pointer.moveTo (itemCentre (groupMenu, groupHeights, dynamicsIndex));
    auto dynamicsMenu = pointer.waitForNewWindow (known);
    if (dynamicsMenu.isEmpty())
    {
        pointer.click (itemCentre (groupMenu, groupHeights, dynamicsIndex));
        dynamicsMenu = pointer.waitForNewWindow (known);
    }
    ASSERT_FALSE (dynamicsMenu.isEmpty()) << "the Dynamics submenu did not open";

    pointer.click (itemCentre (dynamicsMenu, dynamicsHeights, zamIndex));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return hostedName() == zamPlugin; }, 20000)) << "hosted: " << hostedName();
    EXPECT_EQ (savedMode(), 0) << "chosen in the current mode, Stereo";

    // The gate's make-up gain, set through the plug-in's proxy of that parameter; the tone lies far
    // above its threshold, so what it adds is the make-up alone.
    testsupport::Vst3Host direct;
    juce::String error;
    auto reference = direct.load (zamBundle, sampleRate, blockSize, error);
    ASSERT_NE (reference, nullptr) << error;
    int makeupIndex = -1;
    juce::StringArray names;
    for (auto* p : reference->getParameters())
    {
        names.add (p->getName (64));
        if (p->getName (64).containsIgnoreCase ("makeup"))
            makeupIndex = p->getParameterIndex();
    }
    ASSERT_GE (makeupIndex, 0) << zamPlugin << " has no make-up gain parameter: " << names.joinIntoString (", ");

    // The normalised value whose text says closest to a level, as the plug-in itself prints it.
    auto& referenceMakeup = *reference->getParameters()[makeupIndex];
    const auto valueFor = [&] (double wanted, double& decibels)
    {
        float best = 0.0f;
        decibels = referenceMakeup.getText (0.0f, 64).getDoubleValue();
        for (int step = 1; step <= 600; ++step)
        {
            const float v = (float) step / 600.0f;
            const double d = referenceMakeup.getText (v, 64).getDoubleValue();
            if (std::abs (d - wanted) < std::abs (decibels - wanted))
            {
                best = v;
                decibels = d;
            }
        }
        return best;
    };

    double makeupDecibels = 0.0, unityDecibels = 1.0;
    const float makeupValue = valueFor (12.0, makeupDecibels);
    const float unityValue = valueFor (0.0, unityDecibels);
    ASSERT_GT (makeupDecibels, 3.0) << referenceMakeup.getText (makeupValue, 64);
    ASSERT_NEAR (unityDecibels, 0.0, 0.2) << referenceMakeup.getText (unityValue, 64);

    auto setMakeup = [&] (int slot, float value)
    {
        auto* proxy = instance->getParameters()[firstProxyIndex + slot * proxiesPerSlot + makeupIndex];
        ASSERT_NE (proxy, nullptr);
        proxy->setValueNotifyingHost (value);
        testsupport::pumpMessagesFor (100);
    };

    setMakeup (0, makeupValue);
    {
        const auto gains = gainInDecibels();
        EXPECT_NEAR (gains.left, makeupDecibels, 0.2);
        EXPECT_NEAR (gains.right, makeupDecibels, 0.2);
    }

    // Dual mono, by a click on its tab: two instances, both starting from the stereo one's state.
    pointer.click (dualMonoTab());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return savedMode() == 1 && hostedName() == zamPlugin; }, 20000))
        << "mode " << savedMode();
    testsupport::pumpMessagesFor (300);
    {
        const auto gains = gainInDecibels();
        EXPECT_NEAR (gains.left, makeupDecibels, 0.2);
        EXPECT_NEAR (gains.right, makeupDecibels, 0.2);
    }

    // The Side instance's make-up back to 0 dB: Mid is still raised, Side is not.
    setMakeup (1, unityValue);
    {
        const auto gains = gainInDecibels();
        EXPECT_NEAR (gains.mid, makeupDecibels, 0.2);
        EXPECT_NEAR (gains.side, unityDecibels, 0.2);
    }

    // Taken out from the chooser: the group, a separator and "Take the plugin out".
    known = pointer.currentWindows();
    pointer.click (pluginField());
    const auto again = pointer.waitForNewWindow (known);
    ASSERT_FALSE (again.isEmpty()) << "no chooser menu opened";
    pointer.click (itemCentre (again, { itemHeight, separatorHeight, itemHeight }, 2));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return hostedName().isEmpty(); }, 10000)) << "still hosted: " << hostedName();

    {
        const auto gains = gainInDecibels();
        EXPECT_NEAR (gains.left, 0.0, 0.01);
        EXPECT_NEAR (gains.right, 0.0, 0.01);
    }
}

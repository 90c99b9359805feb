// Hosted plug-ins' editors inside the window, with real fixture VST3s loaded by the processor:
// placement and window fitting, the interface tabs, a hosted editor that resizes itself, and
// every hosted editor gone before its instance across exchanges, mode switches and unloads.
#include "fixtures/FixtureParameters.h"
#include "support/EditorFixture.h"
#include "support/FixtureEditorLog.h"
#include "support/FixturePlugins.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/UiEvents.h"

#include <gtest/gtest.h>

namespace
{

    // Adds loading and an editor log to the window fixture. Tests may load before or after open():
    // a window picks up what is already hosted, and an open one follows the processor's messages.
    class HostedEditor : public testsupport::EditorTest
    {
    protected:
        // The instance is checked right after loadPlugin, so the load must be complete when that
        // call returns. The assertions end only this helper; a test whose load failed goes on and
        // fails at its own checks.
        void load (const char* personality, HostingMode mode)
        {
            const auto description = testsupport::fixtureDescription (personality);
            ASSERT_TRUE (description.name.isNotEmpty()) << personality;
            processor.loadPlugin (description, mode, {}, {}, true);
            ASSERT_NE (processor.getInstance (0), nullptr) << processor.getStatusText();
        }

        // An empty rectangle stands for "no editor", so a missing one fails a comparison instead
        // of crashing the test.
        juce::Rectangle<int> hostedBounds (int k)
        {
            auto* e = access->hostedEditor (k);
            return e != nullptr ? e->getBounds() : juce::Rectangle<int>();
        }

        testsupport::FixtureEditorLog log;
    };
}

// The hosted area starts at y 242, so the height is 242 + 400 = 642. The 600 wide editor is
// narrower than the window's 888, which therefore stays, and x is (888 - 600) / 2 = 144. These are
// window pixels, not design units.
TEST_F (HostedEditor, FixedSizeEditorSitsCentredBelowTheControls)
{
    load ("Editor", Stereo);
    auto& e = open();

    ASSERT_NE (access->hostedEditor (0), nullptr);
    EXPECT_EQ (access->hostedEditor (1), nullptr);
    EXPECT_EQ (e.getWidth(), 888);
    EXPECT_EQ (e.getHeight(), 642);
    EXPECT_EQ (hostedBounds (0), juce::Rectangle<int> (144, 242, 600, 400));
    EXPECT_TRUE (access->hostedEditor (0)->isVisible());
    EXPECT_EQ (access->hostedEditor (0)->getTransform(), juce::AffineTransform()) << "hosted editors are not scaled";
    EXPECT_EQ (access->pluginField().getButtonText(), "VantrelFixture");
    EXPECT_EQ (log.stillOpen(), 1);
}

// An editor wider than 888 sets the window's width itself and so starts at x 0. The fader width
// and the dots' position are those of a 1000 unit design, which shows that the controls were laid
// out again for the new width.
TEST_F (HostedEditor, WideEditorWidensTheWindowAndItsGrid)
{
    load ("WideEditor", Stereo);
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 942);
    EXPECT_EQ (hostedBounds (0), juce::Rectangle<int> (0, 242, 1200, 700));
    EXPECT_EQ (access->fader (0).getWidth(), 217);
    EXPECT_EQ (access->dotsButton().getX(), 962);
}

TEST_F (HostedEditor, PluginWithoutAnEditorGetsTheGenericOne)
{
    load ("Stereo", Stereo);
    open();

    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (access->hostedEditor (0)), nullptr);
}

TEST_F (HostedEditor, DualMonoShowsOneInstanceAtATimeThroughTheInterfaceTabs)
{
    load ("Editor", DualMono);
    auto& e = open();
    auto& a = *access;

    ASSERT_NE (a.hostedEditor (0), nullptr);
    ASSERT_NE (a.hostedEditor (1), nullptr);
    EXPECT_TRUE (a.midTab().isVisible());
    EXPECT_TRUE (a.sideTab().isVisible());
    EXPECT_TRUE (a.midTab().getToggleState());
    EXPECT_TRUE (a.hostedEditor (0)->isVisible());
    EXPECT_FALSE (a.hostedEditor (1)->isVisible());
    EXPECT_EQ (hostedBounds (1), hostedBounds (0)) << "hidden editors are placed too";

    testsupport::click (a.sideTab());
    // The click takes effect at once: no messages are pumped before these checks.
    EXPECT_EQ (a.shownInstance(), 1);
    EXPECT_FALSE (a.midTab().getToggleState());
    EXPECT_TRUE (a.sideTab().getToggleState());
    EXPECT_FALSE (a.hostedEditor (0)->isVisible());
    EXPECT_TRUE (a.hostedEditor (1)->isVisible());
    EXPECT_EQ (e.getHeight(), 642);

    // A fresh window shows the first instance again.
    open();
    // The references a and e were taken from the earlier window, so from here on the checks go
    // through access again.
    EXPECT_EQ (access->shownInstance(), 0);
    EXPECT_TRUE (access->hostedEditor (0)->isVisible());
    EXPECT_FALSE (access->hostedEditor (1)->isVisible());

    // Back to Stereo: the second editor goes with its instance, the tabs hide.
    processor.setMode (Stereo);
    // The mode switch reaches the window through messages, so the second editor is waited for.
    // Asserting it keeps the visibility checks from running on a half-finished switch.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return access->hostedEditor (1) == nullptr; }));
    EXPECT_NE (access->hostedEditor (0), nullptr);
    EXPECT_FALSE (access->midTab().isVisible());
    EXPECT_TRUE (access->hostedEditor (0)->isVisible());
    EXPECT_EQ (log.count ("close processor-gone"), 0);
}

TEST_F (HostedEditor, WindowFollowsAHostedEditorThatResizesItself)
{
    load ("ResizingEditor", Stereo);
    auto& e = open();
    ASSERT_EQ (hostedBounds (0), juce::Rectangle<int> (244, 242, 400, 300));
    ASSERT_EQ (e.getHeight(), 542);

    // This parameter drives the fixture editor's size: 400 x 300 at the start, 800 x 500 at 0.5
    // and 1200 x 700 at 1.
    auto& size = *processor.getInstance (0)->getParameters()[fixture::firstFillerIndex];

    size.setValueNotifyingHost (0.5f);   // 800 x 500
    // 242 + 500 = 742. At 800 the editor still fits into 888, so only the height changes and x
    // becomes (888 - 800) / 2 = 44.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return e.getHeight() == 742; })) << e.getHeight();
    EXPECT_EQ (e.getWidth(), 888);
    EXPECT_EQ (hostedBounds (0), juce::Rectangle<int> (44, 242, 800, 500));

    size.setValueNotifyingHost (1.0f);   // 1200 x 700
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return e.getWidth() == 1200; })) << e.getWidth();
    EXPECT_EQ (e.getHeight(), 942);
    EXPECT_EQ (hostedBounds (0), juce::Rectangle<int> (0, 242, 1200, 700));
    EXPECT_EQ (access->dotsButton().getX(), 962) << "the layout follows the new width";

    // A move alone changes nothing.
    access->hostedEditor (0)->setTopLeftPosition (10, 10);
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (hostedBounds (0).getPosition(), juce::Point<int> (10, 10));
}

TEST_F (HostedEditor, InterfaceTabsResizeTheWindowToEachInstancesEditor)
{
    load ("ResizingEditor", DualMono);
    auto& e = open();
    // Only the second instance is changed; the first keeps its 400 x 300 editor, so each tab needs
    // a different window size.
    processor.getInstance (1)->getParameters()[fixture::firstFillerIndex]->setValueNotifyingHost (1.0f);

    // The hidden editor grew; the window stays fitted to the shown one.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return hostedBounds (1).getWidth() == 1200; }));
    EXPECT_EQ (e.getBounds().getWidth(), 888);
    EXPECT_EQ (e.getHeight(), 542);

    testsupport::click (access->sideTab());
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 942);
    EXPECT_EQ (hostedBounds (1), juce::Rectangle<int> (0, 242, 1200, 700));

    // Going back must also shrink the window: its size comes from the editor shown now, not from
    // the largest one so far.
    testsupport::click (access->midTab());
    EXPECT_EQ (e.getWidth(), 888);
    EXPECT_EQ (e.getHeight(), 542);
    EXPECT_EQ (hostedBounds (0), juce::Rectangle<int> (244, 242, 400, 300));
}

// Hosted editors go during the exchange's first message, while their instances still exist,
// and the new ones come with the second.
TEST_F (HostedEditor, EditorsAreDeletedBeforeTheirInstancesAcrossAnExchange)
{
    load ("Editor", DualMono);

    // Listeners hear a message in the reverse order of their registration: registered before the
    // window, the probe sees what the window made of each message.
    auto editorCount = [&] { return (access->hostedEditor (0) != nullptr) + (access->hostedEditor (1) != nullptr); };
    // -1 means "not seen yet". It also keeps the probe from touching access for messages that are
    // not part of an exchange, and the second value is taken only once, from the first message
    // after the swap.
    int editorsDuringFirst = -1, editorsAfterSecond = -1;
    const testsupport::ChangeRecorder probe (processor, [&]
    {
        if (processor.swapping)
            editorsDuringFirst = editorCount();
        else if (editorsDuringFirst >= 0 && editorsAfterSecond < 0)
            editorsAfterSecond = editorCount();
    });

    open();
    ASSERT_EQ (editorCount(), 2);

    load ("WideEditor", Stereo);

    // Nothing is pumped after the load, so both messages of the exchange must have been delivered
    // before it returned.
    EXPECT_EQ (editorsDuringFirst, 0);
    EXPECT_EQ (editorsAfterSecond, 1);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (access->editorInstance (0), processor.getInstance (0));
    // The two editors of the dual mono pair. Only the one of the new instance is left open.
    EXPECT_GE (log.count ("close processor-alive"), 2);
    EXPECT_EQ (log.count ("close processor-gone"), 0);
    EXPECT_EQ (log.stillOpen(), 1);
}

TEST_F (HostedEditor, UnloadLeavesNoHostedEditor)
{
    load ("Editor", DualMono);
    auto& e = open();

    processor.unloadPlugin();
    // Waits for both slots, since an unload has to clear the second instance's editor as well; the
    // window then returns to its empty size.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return access->hostedEditor (0) == nullptr && access->hostedEditor (1) == nullptr; }));
    EXPECT_EQ (e.getWidth(), 888);
    EXPECT_EQ (e.getHeight(), 357);
    EXPECT_EQ (access->pluginField().getButtonText(), "Choose a plugin...");
    EXPECT_EQ (log.count ("close processor-gone"), 0);
    EXPECT_EQ (log.stillOpen(), 0);
}

TEST_F (HostedEditor, ClosingTheWindowDeletesTheHostedEditorsBeforeTheProcessorGoes)
{
    load ("Editor", DualMono);
    open();
    close();

    EXPECT_EQ (log.count ("close processor-gone"), 0);
    EXPECT_EQ (log.stillOpen(), 0);
    EXPECT_NE (processor.getInstance (0), nullptr) << "the processor keeps its instances";
    // A processor remembers its active editor and hands it out again when asked for one, so a
    // stale pointer here would reach the next window.
    EXPECT_EQ (processor.getInstance (0)->getActiveEditor(), nullptr);
}

TEST_F (HostedEditor, FailedLoadShowsTheNameAndTheErrorWithoutAnEditor)
{
    auto& e = open();
    // Calls the processor directly because load() asserts that an instance exists, and here there
    // must be none.
    processor.loadPlugin (testsupport::fixtureDescription ("Garbage"), Stereo, {}, {}, true);
    testsupport::pumpMessagesFor (50);

    // The field names the chosen plug-in even though it did not load; the reason is in the status
    // line, and the window keeps its empty height.
    EXPECT_EQ (access->pluginField().getButtonText(), "VantrelFixture");
    EXPECT_TRUE (access->statusLine().startsWith ("VantrelFixture ")) << access->statusLine();
    EXPECT_EQ (access->statusLine(), processor.getStatusText());
    EXPECT_EQ (access->hostedEditor (0), nullptr);
    EXPECT_EQ (e.getHeight(), 357);
}

// The window without a hosted plug-in: what the host first sees, where every control sits in
// design units, the developer switches, the mode tabs and the M/S switch.
#include "support/EditorFixture.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironment.h"
#include "support/UiEvents.h"

#include "lookandfeel/Theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
    using testsupport::EditorTest;
    using testsupport::ScopedEnvironment;

    // One row of the layout table. The name only labels a failure. The rows from controlBounds
    // leave expected empty, because expectLayout compares against a separate list of rectangles.
    struct Bounds
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> expected;
    };

    // The order here is a contract with expectedBounds: the dots, four faders, four value labels,
    // then the field and the six buttons of the lower row, 16 in all. expectLayout pairs the two
    // lists by index, so a control added or moved here needs the same change there.
    std::vector<Bounds> controlBounds (testsupport::EditorAccess& a)
    {
        return {
            { "dots", &a.dotsButton(), {} },
            { "fader 0", &a.fader (0), {} }, { "fader 1", &a.fader (1), {} },
            { "fader 2", &a.fader (2), {} }, { "fader 3", &a.fader (3), {} },
            { "label 0", &a.valueLabel (0), {} }, { "label 1", &a.valueLabel (1), {} },
            { "label 2", &a.valueLabel (2), {} }, { "label 3", &a.valueLabel (3), {} },
            { "field", &a.pluginField(), {} }, { "stereo tab", &a.stereoTab(), {} },
            { "dual mono tab", &a.dualMonoTab(), {} }, { "mid headphones", &a.midHeadphones(), {} },
            { "side headphones", &a.sideHeadphones(), {} }, { "mid tab", &a.midTab(), {} },
            { "side tab", &a.sideTab(), {} },
        };
    }

    /** The expected bounds for a design width, from the grid the window is laid out on. */
    std::vector<juce::Rectangle<int>> expectedBounds (int faderWidth, const int (&faderXs)[4], int dotsX, int sideTabX)
    {
        // The dots button moves with the right edge: 702 + 28 = 730 leaves 10 units in a 740 wide
        // window, and 962 + 28 = 990 leaves the same 10 in one of 1000.
        std::vector<juce::Rectangle<int>> r { { dotsX, 6, 28, 28 } };

        for (int x : faderXs)
            r.push_back ({ x, 92, faderWidth, 20 });

        // Labels are 100 wide and end where their fader ends. For the first fader of the default
        // window that is 24 + 152 - 100 = 76, so the label spans 76 to 176, just as the fader ends
        // at 176.
        for (int x : faderXs)
            r.push_back ({ x + faderWidth - 100, 50, 100, 34 });

        // The field, the mode tabs and the headphones keep fixed places from the left edge. Only
        // the two interface tabs hang on the right edge: the side tab ends 20 units before it (662
        // + 58 = 720 of 740), and the mid tab starts 62 units further left, which is its own width
        // of 58 plus a gap of 4.
        r.insert (r.end(), { { 20, 162, 250, 26 }, { 280, 162, 58, 26 }, { 342, 162, 58, 26 },
                             { 410, 164, 22, 22 }, { 438, 164, 22, 22 }, { sideTabX - 62, 162, 58, 26 },
                             { sideTabX, 162, 58, 26 } });
        return r;
    }

    // Compares in design units: getBounds() leaves out a component's transform, so the rectangles
    // stay unscaled and the factor of 1.2 is checked separately on each control.
    void expectLayout (testsupport::EditorAccess& a, const std::vector<juce::Rectangle<int>>& expected)
    {
        const auto controls = controlBounds (a);
        // A fatal assertion leaves only this helper, not the calling test. It must come before the
        // loop, which indexes expected by the position in controls.
        ASSERT_EQ (controls.size(), expected.size());

        for (size_t i = 0; i < controls.size(); ++i)
        {
            EXPECT_EQ (controls[i].component->getBounds(), expected[i]) << controls[i].name;
            EXPECT_EQ (controls[i].component->getTransform(), juce::AffineTransform::scale (1.2f)) << controls[i].name;
        }

        // The two switches stand right-aligned left of the dots, as wide as their text needs.
        const auto width = [] (const char* text) { return mulishFont (12.5f).getStringWidth (text) + 60; };
        auto& bypass = a.bypassToggle();
        auto& ms = a.msToggle();
        // Measured from the actual position of the dots, so the check holds for any window width.
        // From y 7 with a height of 26 the switch is centred on 20, as the dots are with 6 + 28 /
        // 2.
        EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (a.dotsButton().getX() - width ("Bypass") - 10, 7, width ("Bypass"), 26));
        // Chained to the bypass switch: if the width of the bypass text changes, this one has to
        // move with it.
        EXPECT_EQ (ms.getBounds(), juce::Rectangle<int> (bypass.getX() - width ("M/S") - 8, 7, width ("M/S"), 26));
        EXPECT_EQ (ms.getTransform(), juce::AffineTransform::scale (1.2f));
    }

}

//==============================================================================
TEST_F (EditorTest, HostFirstSeesTheEmptyWindowAt888By357)
{
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 888);
    EXPECT_EQ (e.getHeight(), 357);
    EXPECT_EQ (access->pluginField().getButtonText(), "Choose a plugin...");
    EXPECT_TRUE (access->stereoTab().getToggleState());
    EXPECT_FALSE (access->dualMonoTab().getToggleState());
    EXPECT_FALSE (access->midTab().isVisible());
    EXPECT_FALSE (access->sideTab().isVisible());
    EXPECT_EQ (access->hostedEditor (0), nullptr);
    EXPECT_EQ (access->hostedEditor (1), nullptr);
    EXPECT_TRUE (access->statusLine().isEmpty());
    // A failed cast gives null, which can never equal the address of a reference, so this passes
    // only if the window's look-and-feel really is a GlassMenuLnf.
    EXPECT_EQ (&e.getLookAndFeel(), dynamic_cast<GlassMenuLnf*> (&e.getLookAndFeel()));
    EXPECT_FALSE (e.isResizable());
}

TEST_F (EditorTest, ControlsSitOnTheDesignGridOfTheDefaultWindow)
{
    open();
    // 888 pixels are 740 design units. Margins of 24 on both sides and three gaps of 28 leave 740
    // - 48 - 84 = 608, or 152 for each of the four faders. They therefore start 180 apart: 24,
    // 204, 384, 564.
    EXPECT_EQ (VantrelEditor::faderWidth (740), 152);
    expectLayout (*access, expectedBounds (152, { 24, 204, 384, 564 }, 702, 662));
}

// Sets the size by hand, with nothing hosted, to show that the grid depends on the window's width
// alone. The same sum as for the default window gives (1000 - 132) / 4 = 217, with a step of 217 +
// 28 = 245.
TEST_F (EditorTest, ControlsSitOnTheDesignGridOfAWideWindow)
{
    auto& e = open();
    e.setSize (1200, 942);

    EXPECT_EQ (designUnits (1200), 1000);
    EXPECT_EQ (VantrelEditor::faderWidth (1000), 217);
    expectLayout (*access, expectedBounds (217, { 24, 269, 514, 759 }, 962, 922));
}

TEST_F (EditorTest, DesignSizeRoundsTheSinglePrecisionDivisionHalfToEven)
{
    // 357 / 1.2f is exactly 297.5 in single precision.
    EXPECT_EQ (designUnits (357), 298);
    // Neighbouring pixel sizes may share a design size: 358 / 1.2f is about 298.33. The precision
    // matters for 357, because dividing by 1.2f in double gives about 297.49999, which would round
    // to 297.
    EXPECT_EQ (designUnits (358), 298);
    EXPECT_EQ (designUnits (888), 740);
}

//==============================================================================
// Each window reads the switches anew, as numbers the way atol reads them.
TEST_F (EditorTest, DeveloperSwitchesSetListenAndMidSide)
{
    // One state of the environment, with the parameters before and after opening. The starting
    // values mostly differ from the expected ones, so that a switch that was ignored shows up as a
    // failure.
    struct Case
    {
        // Empty means the variable is not set at all, which is different from "0": "0" turns both
        // parameters off, while an unset variable leaves them as they were.
        std::optional<const char*> value;
        float listenBefore;
        float expectedListen;
        bool msBefore;
        bool expectedMs;
    };

    const Case cases[] = {
        { "5",   0.0f, 2.0f, false, true },    // listen clamped to Side; any nonzero is on
        { "1",   0.0f, 1.0f, false, true },
        { "-3",  2.0f, 0.0f, false, true },    // clamped to both; still nonzero
        { "abc", 1.0f, 0.0f, true,  false },   // not a number reads as 0
        { "0",   2.0f, 0.0f, true,  false },
        { std::nullopt, 1.0f, 1.0f, false, false },  // unset: nothing changes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value ? *c.value : "unset");
        // The window of the previous round has to go first: the switches are read when a window
        // opens, and the starting values below should be set with no window there to react.
        close();
        testsupport::setOwnParameter (processor, "listen", c.listenBefore);
        testsupport::setOwnParameter (processor, "ms", c.msBefore ? 1.0f : 0.0f);

        // Both variables must be in place before open() and are held until the end of this round.
        // The explicit std::string conversion gives both branches of the conditional one type.
        const ScopedEnvironment listen ("VNT_BENCH_LISTEN", c.value ? std::optional<std::string> (*c.value) : std::nullopt);
        const ScopedEnvironment ms ("VNT_BENCH_MS", c.value ? std::optional<std::string> (*c.value) : std::nullopt);
        open();

        EXPECT_EQ (plainValue ("listen"), c.expectedListen);
        EXPECT_EQ (plainValue ("ms") > 0.5f, c.expectedMs);
        EXPECT_EQ (access->msToggle().getToggleState(), c.expectedMs);
        // The listen value is 0 for both, 1 for Mid and 2 for Side, so at most one headphone
        // button is lit and at 0 neither is. With "-3" both stay dark although M/S is on.
        EXPECT_EQ (access->midHeadphones().getToggleState(), c.expectedListen == 1.0f);
        EXPECT_EQ (access->sideHeadphones().getToggleState(), c.expectedListen == 2.0f);
        EXPECT_EQ (access->showsMidSide(), c.expectedMs);
    }
}

//==============================================================================
TEST_F (EditorTest, ClickOnTheCurrentModeTabChangesNothing)
{
    open();
    // Registered after open() and before the click, so that it is listening when the click is
    // made.
    testsupport::ChangeRecorder changes (processor);

    testsupport::click (access->stereoTab());
    // Gives a message that was posted rather than delivered at once time to arrive. Without the
    // wait the count could be 0 merely because nothing had been delivered yet.
    testsupport::pumpMessagesFor (50);

    EXPECT_EQ (processor.mode, Stereo);
    EXPECT_EQ (changes.messages, 0);
    EXPECT_TRUE (access->stereoTab().getToggleState());
    EXPECT_FALSE (access->dualMonoTab().getToggleState());
}

TEST_F (EditorTest, ClickOnTheOtherModeTabSwitchesModeAndTheTabsFollowTheProcessor)
{
    open();
    testsupport::click (access->dualMonoTab());

    // The mode changes within the click itself, but the tabs are only redrawn from the processor's
    // state once messages run, hence the wait that follows.
    EXPECT_EQ (processor.mode, DualMono);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return access->dualMonoTab().getToggleState(); }));
    EXPECT_FALSE (access->stereoTab().getToggleState());
    EXPECT_TRUE (access->midTab().isVisible());
    EXPECT_TRUE (access->sideTab().isVisible());
    // Mid is the interface tab that is selected when the pair appears.
    EXPECT_TRUE (access->midTab().getToggleState());
    EXPECT_EQ (editor->getBounds().getHeight(), 357) << "nothing hosted";

    testsupport::click (access->stereoTab());
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return access->stereoTab().getToggleState(); }));
    EXPECT_FALSE (access->midTab().isVisible());
}

//==============================================================================
namespace
{
    // Reduces an icon to the bounds of its path, which is enough to tell which one a tab carries.
    // A tab without an icon function gives an empty rectangle instead of a call through an empty
    // function.
    juce::Rectangle<float> iconBounds (const VantrelEditor::IconTab& tab)
    {
        return tab.makeIcon ? tab.makeIcon().getBounds() : juce::Rectangle<float>();
    }
}

TEST_F (EditorTest, MidSideOffSwitchesCaptionsIconsDotsAndTooltipsAtOnce)
{
    open();
    auto& a = *access;

    EXPECT_TRUE (a.showsMidSide());
    EXPECT_EQ (iconBounds (a.midTab()), VantrelEditor::midIcon().getBounds());
    EXPECT_EQ (iconBounds (a.sideTab()), VantrelEditor::sideIcon().getBounds());
    // In M/S the two dots sit at different heights, 20 for Mid and 12 for Side. With left and
    // right both go to 18, so the dot has to be updated along with the icon.
    EXPECT_EQ (a.midTab().dot, juce::Point<float> (17.0f, 20.0f));
    EXPECT_EQ (a.sideTab().dot, juce::Point<float> (17.0f, 12.0f));
    EXPECT_EQ (a.midTab().getTooltip(), "Interface of the Mid instance");
    EXPECT_EQ (a.sideTab().getTooltip(), "Interface of the Side instance");
    EXPECT_EQ (a.midHeadphones().getTooltip(), "Listen to Mid");
    EXPECT_EQ (a.sideHeadphones().getTooltip(), "Listen to Side");

    testsupport::click (a.msToggle());

    // No messages are pumped between the click and these checks, so everything down to the
    // tooltips has to change inside the click.
    EXPECT_EQ (plainValue ("ms"), 0.0f) << "the click writes the parameter";
    EXPECT_FALSE (a.showsMidSide()) << "without waiting for the processor";
    EXPECT_EQ (iconBounds (a.midTab()), VantrelEditor::leftIcon().getBounds());
    EXPECT_EQ (iconBounds (a.sideTab()), VantrelEditor::rightIcon().getBounds());
    EXPECT_EQ (a.midTab().dot, juce::Point<float> (17.0f, 18.0f));
    EXPECT_EQ (a.sideTab().dot, juce::Point<float> (17.0f, 18.0f));
    EXPECT_EQ (a.midTab().getTooltip(), "Interface of the left instance");
    EXPECT_EQ (a.sideTab().getTooltip(), "Interface of the right instance");
    EXPECT_EQ (a.midHeadphones().getTooltip(), "Listen to left");
    EXPECT_EQ (a.sideHeadphones().getTooltip(), "Listen to right");

    // The mode tabs keep their two circles and no dot.
    EXPECT_EQ (iconBounds (a.stereoTab()), VantrelEditor::stereoTabIcon().getBounds());
    EXPECT_EQ (iconBounds (a.dualMonoTab()), VantrelEditor::dualMonoTabIcon().getBounds());
    // A negative x is how a tab says that it has no dot.
    EXPECT_LT (a.stereoTab().dot.x, 0.0f);

    // A second call with the same switch state leaves everything as it is.
    a.midTab().setTooltip ("untouched");
    a.updateChannelNames();
    EXPECT_EQ (a.midTab().getTooltip(), "untouched");
}

// The counterpart of the click: here the parameter changes from outside the window, so the names
// may follow later and the test has to pump until they do.
TEST_F (EditorTest, HostChangeOfMidSideReachesTheNamesThroughTheProcessor)
{
    open();
    testsupport::setOwnParameter (processor, "ms", 0.0f);

    EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! access->showsMidSide(); }));
    EXPECT_EQ (access->midHeadphones().getTooltip(), "Listen to left");
}

TEST_F (EditorTest, TabsAndListenButtonsDoNotTakeTheKeyboardFocus)
{
    open();
    auto& a = *access;

    // The list is typed as juce::Button* explicitly because the controls are of different classes,
    // from which no common element type could be deduced.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &a.pluginField(), &a.midTab(), &a.sideTab(), &a.stereoTab(),
                                                                  &a.dualMonoTab(), &a.midHeadphones(), &a.sideHeadphones(),
                                                                  &a.dotsButton() })
        EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus()) << b->getName();

    EXPECT_EQ (a.pluginField().getName(), "field");
    EXPECT_EQ (a.dotsButton().getName(), "settings");
    EXPECT_EQ (a.midHeadphones().getName(), "Listen");
    EXPECT_EQ (a.stereoTab().getTooltip(), "Stereo: one instance of the plugin, fed Mid and Side as a pair");
    EXPECT_EQ (a.dualMonoTab().getTooltip(), "Dual mono: one instance for Mid, one for Side");
    EXPECT_EQ (a.msToggle().getTooltip(), "Off: no M/S matrix, the hosted plugin processes left and right as they come.");
    EXPECT_EQ (a.midTab().onColour, juce::Colour (0xff2586b3));
    EXPECT_EQ (a.sideTab().onColour, juce::Colour (0xff37a083));
    EXPECT_EQ (a.stereoTab().onColour, juce::Colour (0x29ffffff));
    EXPECT_EQ (a.midHeadphones().onColour, midColour);
    EXPECT_EQ (a.sideHeadphones().onColour, sideColour);
}

TEST_F (EditorTest, BypassSwitchIsBoundBothWays)
{
    open();
    testsupport::click (access->bypassToggle());
    EXPECT_EQ (plainValue ("bypass"), 1.0f);

    // The way back is checked without pumping messages, so the toggle has to follow the parameter
    // within the call.
    testsupport::setOwnParameter (processor, "bypass", 0.0f);
    EXPECT_FALSE (access->bypassToggle().getToggleState());
}

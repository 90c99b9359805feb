// The window's controls: faders and value boxes bound to the gain parameters, the listen buttons
// with their both-lit latch.
#include "support/EditorFixture.h"
#include "support/HostingProbes.h"
#include "support/UiEvents.h"

#include <gtest/gtest.h>

namespace
{
    using testsupport::EditorTest;

    const char* const gainIds[4] = { "in_mid", "in_side", "out_mid", "out_side" };

    juce::String parameterText (VantrelProcessor& p, const char* id)
    {
        auto* parameter = p.apvts.getParameter (id);
        return parameter->getText (parameter->getValue(), 64);
    }
}

TEST_F (EditorTest, FadersAndBoxesFollowTheGainParametersBothWays)
{
    open();

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (gainIds[i]);
        auto& fader = access->fader (i);
        EXPECT_EQ (fader.getMinimum(), -60.0);
        EXPECT_EQ (fader.getMaximum(), 12.0);
        EXPECT_EQ (access->valueLabel (i).getText(), "0 dB");

        // Moving the fader sets the parameter.
        fader.setValue (-6.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plainValue (gainIds[i]), -6.0f);
        EXPECT_EQ (access->valueLabel (i).getText(), "-6 dB");

        // Host automation moves the fader and its box.
        testsupport::setOwnParameter (processor, gainIds[i], 3.5f);
        EXPECT_NEAR (fader.getValue(), 3.5, 1.0e-4);
        EXPECT_EQ (access->valueLabel (i).getText(), "+3.5 dB");
        EXPECT_EQ (access->valueLabel (i).getText(), parameterText (processor, gainIds[i]));
    }

    // Mid faders in the Mid colour, Side faders in the Side colour.
    EXPECT_EQ (access->fader (0).findColour (juce::Slider::trackColourId), midColour);
    EXPECT_EQ (access->fader (2).findColour (juce::Slider::trackColourId), midColour);
    EXPECT_EQ (access->fader (1).findColour (juce::Slider::trackColourId), sideColour);
    EXPECT_EQ (access->fader (3).findColour (juce::Slider::trackColourId), sideColour);
}

TEST_F (EditorTest, TypedValuesGoThroughTheParametersOwnTextForms)
{
    struct Case
    {
        const char* before;   // value set first, in dB, as text typed into the box
        const char* typed;
        float expectedDb;
        const char* expectedText;
    };

    const Case cases[] = {
        { "0",   "13",     12.0f,  "+12 dB" },   // limited to the range
        { "0",   "off",   -60.0f,  "Off" },
        { "0",   "-3,5",   -3.5f,  "-3.5 dB" },  // a decimal comma
        { "0",   "  -7.5", -7.5f,  "-7.5 dB" },  // leading blanks dropped
        { "-6",  "-6 dB",  -6.0f,  "-6 dB" },    // the text already shown
        { "-6",  "-6.0",   -6.0f,  "-6 dB" },    // another text for the same value
        { "0",   "0",       0.0f,  "0 dB" },
    };

    open();
    auto& fader = access->fader (1);
    auto& box = access->valueLabel (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        testsupport::typeInto (box, c.before);
        testsupport::typeInto (box, c.typed);

        EXPECT_NEAR (plainValue ("in_side"), c.expectedDb, 1.0e-4f);
        EXPECT_NEAR (fader.getValue(), c.expectedDb, 1.0e-4);
        EXPECT_EQ (box.getText(), c.expectedText);
    }
}

TEST_F (EditorTest, DoubleClickAndAltClickReturnAFaderToZeroDecibels)
{
    open();
    auto& fader = access->fader (2);
    auto& box = access->valueLabel (2);

    fader.setValue (-20.0, juce::sendNotificationSync);
    fader.mouseDoubleClick (testsupport::mouseEventAt (fader, { 5.0f, 10.0f }, {}, 2));
    EXPECT_EQ (plainValue ("out_mid"), 0.0f);
    EXPECT_EQ (box.getText(), "0 dB");

    fader.setValue (8.0, juce::sendNotificationSync);
    const auto altClick = testsupport::mouseEventAt (fader, { 5.0f, 10.0f }, juce::ModifierKeys::altModifier);
    fader.mouseDown (altClick);
    fader.mouseUp (altClick);
    EXPECT_EQ (plainValue ("out_mid"), 0.0f);
    EXPECT_EQ (box.getText(), "0 dB");
}

//==============================================================================
namespace
{
    enum Lit { none, midLit, sideLit, bothLit };

    Lit litState (testsupport::EditorAccess& a)
    {
        const bool m = a.midHeadphones().getToggleState(), s = a.sideHeadphones().getToggleState();
        return m && s ? bothLit : m ? midLit : s ? sideLit : none;
    }
}

// Every transition of the listen buttons, as sequences of clicks from a fresh window.
TEST_F (EditorTest, ListenButtonsFollowTheirTable)
{
    struct Case
    {
        const char* clicks;   // 'm' = Mid headphones, 's' = Side headphones
        float listen;
        Lit lit;
    };

    const Case cases[] = {
        { "m",   1.0f, midLit },
        { "s",   2.0f, sideLit },
        { "mm",  0.0f, none },
        { "ss",  0.0f, none },
        { "ms",  0.0f, bothLit },
        { "sm",  0.0f, bothLit },
        { "msm", 2.0f, sideLit },    // both lit: the other one alone
        { "mss", 1.0f, midLit },
        { "mssm", 0.0f, none },      // Mid alone again, then off
        { "msmm", 0.0f, bothLit },   // Side alone again, then both
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clicks);
        testsupport::setOwnParameter (processor, "listen", 0.0f);
        open();

        for (const char* k = c.clicks; *k != 0; ++k)
            testsupport::click (*k == 'm' ? (juce::Button&) access->midHeadphones() : access->sideHeadphones());

        EXPECT_EQ (plainValue ("listen"), c.listen);
        EXPECT_EQ (litState (*access), c.lit);
    }
}

TEST_F (EditorTest, ListenClicksAreGesturesTheHostSees)
{
    open();
    testsupport::ProcessorEvents events;
    processor.addListener (&events);

    testsupport::click (access->sideHeadphones());
    processor.removeListener (&events);

    const int listenIndex = processor.apvts.getParameter ("listen")->getParameterIndex();
    EXPECT_EQ (events.gestureBegins(), std::vector<int> { listenIndex });
    EXPECT_EQ (events.gestureEnds(), std::vector<int> { listenIndex });
}

TEST_F (EditorTest, HostChangeOfListenWhileBothAreLitClearsTheLatch)
{
    open();
    testsupport::click (access->midHeadphones());
    testsupport::click (access->sideHeadphones());
    ASSERT_EQ (litState (*access), bothLit);

    testsupport::setOwnParameter (processor, "listen", 1.0f);
    access->timerTick();
    EXPECT_EQ (litState (*access), midLit);
    EXPECT_FALSE (access->bothListenLatch());

    // Back to both from the host: neither button lit.
    testsupport::setOwnParameter (processor, "listen", 0.0f);
    access->timerTick();
    EXPECT_EQ (litState (*access), none);

    // The latch is gone, so the next click listens to that signal alone.
    testsupport::click (access->midHeadphones());
    EXPECT_EQ (plainValue ("listen"), 1.0f);
}

TEST_F (EditorTest, AFreshWindowStartsWithoutTheLatch)
{
    open();
    testsupport::click (access->midHeadphones());
    testsupport::click (access->sideHeadphones());
    ASSERT_EQ (litState (*access), bothLit);

    open();
    EXPECT_EQ (litState (*access), none);
    EXPECT_FALSE (access->bothListenLatch());
}

// The built plug-in in a real DAW: Debian's Ardour 7, headless, with its own VST3 scanner, plug-in
// hosting, session state and export. Each suite builds one session, places a generated stereo
// signal on its tracks, has Ardour export the master bus for each case and compares the files.

#include "daw/ArdourHost.h"
#include "daw/SessionFile.h"

#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"
#include "support/FixtureStates.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int signalLength = 96000; // two seconds
    const juce::String vantrelName = "Orvane Vantrel";

    /** Left and right unrelated (tones, a slow swell and noise), peaking near -2 dBFS, so that Mid
        and Side both carry signal and a limiter set well below the peak works all the time. */
    juce::AudioBuffer<float> makeStereoSignal()
    {
        juce::AudioBuffer<float> signal (2, signalLength);
        juce::Random random (1234);
        const double twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < signalLength; ++i)
        {
            const double t = i / sampleRate;
            const double swell = 0.6 + 0.4 * std::sin (twoPi * 1.5 * t);
            signal.setSample (0, i, (float) (swell * (0.45 * std::sin (twoPi * 220.0 * t) + 0.2 * std::sin (twoPi * 3150.0 * t))
                                             + 0.05 * (random.nextFloat() - 0.5f)));
            signal.setSample (1, i, (float) (0.5 * std::sin (twoPi * 331.0 * t + 1.0) * (1.0 - 0.5 * swell)
                                             + 0.1 * (random.nextFloat() - 0.5f)));
        }

        return signal;
    }

    /** The signal's Mid and Side, as the plug-in encodes them. */
    juce::AudioBuffer<float> encodeMidSide (const juce::AudioBuffer<float>& lr)
    {
        juce::AudioBuffer<float> ms (2, lr.getNumSamples());

        for (int i = 0; i < lr.getNumSamples(); ++i)
        {
            const float l = lr.getSample (0, i), r = lr.getSample (1, i);
            ms.setSample (0, i, (l + r) * 0.5f);
            ms.setSample (1, i, (l - r) * 0.5f);
        }

        return ms;
    }

    juce::AudioBuffer<float> decodeMidSide (const juce::AudioBuffer<float>& ms)
    {
        juce::AudioBuffer<float> lr (2, ms.getNumSamples());

        for (int i = 0; i < ms.getNumSamples(); ++i)
        {
            const float m = ms.getSample (0, i), s = ms.getSample (1, i);
            lr.setSample (0, i, m + s);
            lr.setSample (1, i, m - s);
        }

        return lr;
    }

    /** Largest difference over both channels; infinity when the shapes differ or a sample is not
        finite. The export may be longer than the signal (Ardour rounds the range): the extra
        samples are compared with silence. */
    float maxDifference (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& expected)
    {
        if (exported.getNumChannels() != 2 || expected.getNumChannels() != 2
            || exported.getNumSamples() < expected.getNumSamples())
            return std::numeric_limits<float>::infinity();

        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < exported.getNumSamples(); ++i)
            {
                const float x = exported.getSample (ch, i);
                const float y = i < expected.getNumSamples() ? expected.getSample (ch, i) : 0.0f;

                if (! std::isfinite (x))
                    return std::numeric_limits<float>::infinity();

                worst = std::max (worst, std::abs (x - y));
            }
        }

        return worst;
    }

    /** The lag (in samples, within +-maxLag) at which b best matches a, by cross-correlation of
        the left channels. */
    int bestLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int maxLag)
    {
        int best = 0;
        double bestScore = -1.0e300;
        const int n = std::min (a.getNumSamples(), b.getNumSamples());

        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double score = 0.0;

            for (int i = maxLag; i < n - maxLag; ++i)
                score += (double) a.getSample (0, i) * (double) b.getSample (0, i + lag);

            if (score > bestScore)
            {
                bestScore = score;
                best = lag;
            }
        }

        return best;
    }

    float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        return std::max (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
    }

    //==============================================================================
    /** A parameter of a plug-in as Ardour lists it. */
    struct ArdourParameter
    {
        int index = -1;
        juce::String label;
        double value = 0.0, lower = 0.0, upper = 0.0, normal = 0.0;
        bool toggled = false, enumeration = false, integerStep = false, input = false;
    };

    /** What one run of the session script reported, by track. */
    struct ScriptReport
    {
        std::map<juce::String, std::vector<ArdourParameter>> parameters;
        std::map<juce::String, std::pair<int, int>> latency; // plug-in, track
        juce::StringArray exported;

        static ScriptReport from (const std::vector<daw::ScriptLine>& lines)
        {
            ScriptReport report;

            for (const auto& f : lines)
            {
                if (f[0] == "count")
                {
                    report.parameters[f[1]].clear();
                }
                else if (f[0] == "param" && f.size() >= 12)
                {
                    ArdourParameter p;
                    p.index = f[2].getIntValue();
                    p.label = f[3];
                    p.value = f[4].getDoubleValue();
                    p.lower = f[5].getDoubleValue();
                    p.upper = f[6].getDoubleValue();
                    p.normal = f[7].getDoubleValue();
                    p.toggled = f[8] == "1";
                    p.enumeration = f[9] == "1";
                    p.integerStep = f[10] == "1";
                    p.input = f[11] == "1";
                    report.parameters[f[1]].push_back (p);
                }
                else if (f[0] == "latency")
                {
                    report.latency[f[1]] = { f[2].getIntValue(), f[3].getIntValue() };
                }
                else if (f[0] == "exported")
                {
                    report.exported.add (f[1]);
                }
            }

            return report;
        }
    };

    int indexOf (const std::vector<ArdourParameter>& parameters, const juce::String& label)
    {
        for (const auto& p : parameters)
            if (p.label == label)
                return p.index;

        return -1;
    }

    double valueOf (const std::vector<ArdourParameter>& parameters, const juce::String& label)
    {
        for (const auto& p : parameters)
            if (p.label == label)
                return p.value;

        return std::nan ("");
    }

    /** Runs the session script and fails the calling test with Ardour's output when it did not
        finish. */
    ::testing::AssertionResult runScript (daw::ArdourHost& ardour, const juce::String& command,
                                          const juce::String& session, const juce::StringArray& arguments,
                                          ScriptReport& report)
    {
        std::vector<daw::ScriptLine> lines;
        juce::String output;

        if (! ardour.runScript (command, session, arguments, lines, output))
            return ::testing::AssertionFailure() << "the Ardour session script (" << command << " "
                                                 << arguments.joinIntoString (" ") << ") failed:\n" << output;

        report = ScriptReport::from (lines);
        return ::testing::AssertionSuccess();
    }

    juce::String step (const char* name, const juce::String& track, int index, double value)
    {
        return juce::String (name) + "=" + track + ":" + juce::String (index) + ":" + juce::String (value, 9);
    }

    /** The normalised value of one of the plug-in's own parameters for a value in its units, from
        the plug-in's own parameter. */
    float normalisedValueOf (const char* parameterId, float value)
    {
        VantrelProcessor processor;

        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr
                && ranged->getParameterID() == parameterId)
                return ranged->convertTo0to1 (value);

        return -1.0f;
    }

    juce::AudioBuffer<float> readExport (const daw::ArdourHost& ardour, const juce::String& name)
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;

        if (! daw::readWavFile (ardour.exportedFile (name), buffer, rate) || rate != sampleRate)
            buffer.setSize (0, 0);

        return buffer;
    }
}

//==============================================================================
/** A suite whose tests all read one Ardour run, made once for the suite. The suite gives the run's
    data (with a failure text), why it must be skipped on this machine (empty when it need not be) and
    how it builds the run (empty when that worked). */
template <typename Suite, typename RunData>
class OneArdourRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        skipReason = Suite::whySkipped();

        if (skipReason.isNotEmpty())
            return;

        run = std::make_unique<RunData>();
        run->failure = Suite::build (*run);
    }

    static void TearDownTestSuite() { run.reset(); }

    void SetUp() override
    {
        if (skipReason.isNotEmpty())
            GTEST_SKIP() << skipReason.toStdString();

        ASSERT_TRUE (run->failure.isEmpty()) << run->failure;
    }

    static inline std::unique_ptr<RunData> run;
    static inline juce::String skipReason;
};

//==============================================================================
// The plug-in on its own: parameters as Ardour shows them, the audio at the defaults, with
// listen on Mid and with M/S off, and values that survive saving, closing and reopening.
struct SessionRun
{
    daw::ArdourHost ardour;
    juce::AudioBuffer<float> input = makeStereoSignal();
    ScriptReport created, rendered, reopened;
    float midInValue = 0.0f, sideOutValue = 0.0f; // normalised, as Ardour sets them
    juce::String failure;
};

class ArdourSession : public OneArdourRun<ArdourSession, SessionRun>
{
protected:
    friend class OneArdourRun<ArdourSession, SessionRun>;

    static juce::String whySkipped() { return daw::ArdourHost::whyNotInstalled(); }

    static juce::String build (SessionRun& r)
    {
        auto& ardour = r.ardour;

        if (! ardour.isReady())
            return "cannot make the private Ardour folder";

        juce::String error;

        if (ardour.installBundle (juce::File (VANTREL_TEST_BUNDLE), error) == juce::File())
            return error;

        const juce::String session = "plugin";
        const juce::String track = "Vantrel";

        if (auto result = runScript (ardour, "create", session, { "track=" + track + ":" + vantrelName }, r.created); ! result)
            return result.message();

        if (! daw::placeStereoSignal (ardour.sessionFolder (session), session, track, r.input, sampleRate, error))
            return error;

        // The parameters as Ardour lists them, before anything is set.
        if (auto result = runScript (ardour, "open", session, { "params=" + track }, r.created); ! result)
            return result.message();

        const auto& listed = r.created.parameters[track];
        const int listen = indexOf (listed, "Listen"), ms = indexOf (listed, "M/S");
        const int midIn = indexOf (listed, "Mid in"), sideOut = indexOf (listed, "Side out");

        if (listen < 0 || ms < 0 || midIn < 0 || sideOut < 0)
            return "Ardour does not list the plug-in's own parameters";

        r.midInValue = normalisedValueOf (ParamIDs::inMid, -9.0f);
        r.sideOutValue = normalisedValueOf (ParamIDs::outSide, 3.0f);

        const juce::StringArray steps {
            "latency=" + track, "solo=" + track, "wait=0.5", "export=defaults",
            step ("set", track, listen, 0.5), "wait=0.3", "export=listen-mid",
            step ("set", track, listen, 0.0), step ("set", track, ms, 0.0), "wait=0.3", "export=ms-off",
            step ("set", track, ms, 1.0), step ("set", track, midIn, r.midInValue),
            step ("set", track, sideOut, r.sideOutValue), "wait=0.5", "export=values",
            "params=" + track, "save"
        };

        if (auto result = runScript (ardour, "open", session, steps, r.rendered); ! result)
            return result.message();

        // Opened again by a new Ardour process, as after a restart.
        if (auto result = runScript (ardour, "open", session,
                                     { "params=" + track, "solo=" + track, "wait=0.5", "export=values-reopened" },
                                     r.reopened); ! result)
            return result.message();

        return {};
    }
};

TEST_F (ArdourSession, ShowsEveryParameterUnderItsOwnName)
{
    const auto& listed = run->created.parameters["Vantrel"];

    // Seven of the plug-in's own and 2 x 128 proxies: Ardour hides none of them (it would hide
    // parameters that cannot be automated, a program-change parameter and "MIDI CC" ones).
    ASSERT_EQ (listed.size(), 7u + 256u);

    const char* const own[] = { "Mid in", "Side in", "Mid out", "Side out", "Listen", "Bypass", "M/S" };

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (listed[(size_t) i].label, own[i]) << "parameter " << i;

    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (listed[(size_t) (7 + i)].label, "Mid " + juce::String (i + 1));
        EXPECT_EQ (listed[(size_t) (7 + 128 + i)].label, "Side " + juce::String (i + 1));
    }

    for (const auto& p : listed)
        EXPECT_TRUE (p.input) << p.label << " is not an input for Ardour";

    // Ardour's value of a parameter is the host-normalised one: 0..1 for every parameter.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (listed[(size_t) i].lower, 0.0);
        EXPECT_EQ (listed[(size_t) i].upper, 1.0);
        EXPECT_NEAR (listed[(size_t) i].normal, normalisedValueOf (ParamIDs::inMid, 0.0f), 1.0e-6) << "0 dB";
    }

    EXPECT_TRUE (listed[5].toggled) << "Bypass";
    EXPECT_TRUE (listed[6].toggled) << "M/S";
    EXPECT_EQ (listed[6].normal, 1.0) << "M/S is on by default";
    EXPECT_EQ (run->rendered.latency["Vantrel"].first, 0) << "no latency with nothing hosted";
}

TEST_F (ArdourSession, DefaultsPassTheInputWithoutDelay)
{
    const auto out = readExport (run->ardour, "defaults");
    ASSERT_GE (out.getNumSamples(), signalLength);

    const float difference = maxDifference (out, run->input);
    EXPECT_LE (difference, 1.0e-6f);
    EXPECT_EQ (bestLag (run->input, out, 64), 0);
    std::cout << "[ figures  ] defaults: max |export - input| = " << difference << std::endl;
}

TEST_F (ArdourSession, ListenMidGivesMidOnBothChannels)
{
    const auto out = readExport (run->ardour, "listen-mid");
    auto expected = encodeMidSide (run->input);
    expected.copyFrom (1, 0, expected, 0, 0, signalLength);

    const float difference = maxDifference (out, expected);
    EXPECT_LE (difference, 1.0e-6f);
    std::cout << "[ figures  ] listen Mid: max |export - (L+R)/2| = " << difference << std::endl;
}

TEST_F (ArdourSession, MsOffPassesTheInputBitForBit)
{
    const auto out = readExport (run->ardour, "ms-off");
    EXPECT_EQ (maxDifference (out, run->input), 0.0f);
}

TEST_F (ArdourSession, ValuesSurviveSavingClosingAndReopening)
{
    const auto& before = run->rendered.parameters["Vantrel"];
    const auto& after = run->reopened.parameters["Vantrel"];
    ASSERT_EQ (after.size(), before.size());

    EXPECT_NEAR (valueOf (before, "Mid in"), run->midInValue, 1.0e-6);
    EXPECT_NEAR (valueOf (before, "Side out"), run->sideOutValue, 1.0e-6);

    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i].value, before[i].value) << after[i].label;

    // Mid in -9 dB and Side out +3 dB, M/S on, listen both.
    const float midGain = juce::Decibels::decibelsToGain (-9.0f), sideGain = juce::Decibels::decibelsToGain (3.0f);
    auto ms = encodeMidSide (run->input);
    ms.applyGain (0, 0, signalLength, midGain);
    ms.applyGain (1, 0, signalLength, sideGain);
    const auto expected = decodeMidSide (ms);

    const auto saved = readExport (run->ardour, "values");
    const auto reopened = readExport (run->ardour, "values-reopened");
    const float difference = maxDifference (saved, expected);
    EXPECT_LE (difference, 1.0e-5f);
    EXPECT_EQ (maxDifference (reopened, saved), 0.0f) << "the reopened session sounds different";
    std::cout << "[ figures  ] Mid in -9 dB, Side out +3 dB: max |export - expected| = " << difference << std::endl;
}

//==============================================================================
// One of Debian's zam-plugins (ZaMaximX2, a limiter with latency) hosted through the plug-in,
// set through the plug-in's saved state, next to Ardour hosting the same zam plug-in directly.
struct HostedZamRun
{
    daw::ArdourHost ardour;
    juce::AudioBuffer<float> input = makeStereoSignal();
    ScriptReport rendered, reopened;
    juce::String vantrelClassId, failure;
};

class ArdourHostedZam : public OneArdourRun<ArdourHostedZam, HostedZamRun>
{
protected:
    friend class OneArdourRun<ArdourHostedZam, HostedZamRun>;

    static constexpr double zamThresholdDb = -15.0; // the middle of its -30..0 dB range

    static juce::String whySkipped()
    {
        auto reason = daw::ArdourHost::whyNotInstalled();

        if (reason.isEmpty() && testsupport::unpackedZamBundle() == juce::File())
            reason = testsupport::zamPluginsUnavailableReason();

        return reason;
    }

    /** The plug-in's saved state hosting the installed zam plug-in, its threshold set. */
    static juce::MemoryBlock stateHostingZam (const juce::File& zamBundle, juce::String& error)
    {
        testsupport::Vst3Host host;
        const auto types = host.describe (zamBundle);

        if (types.isEmpty())
        {
            error = "the framework finds no plug-in in " + zamBundle.getFullPathName();
            return {};
        }

        auto zam = host.createInstance (types[0], sampleRate, 512, error);

        if (zam == nullptr)
            return {};

        juce::AudioProcessorParameter* threshold = nullptr;

        for (auto* p : zam->getParameters())
            if (p->getName (64) == "Threshold")
                threshold = p;

        if (threshold == nullptr)
        {
            error = "ZaMaximX2 has no parameter \"Threshold\"";
            return {};
        }

        // A hosted VST3 takes a parameter change into its processor's state with the next block.
        threshold->setValue (0.5f);
        zam->prepareToPlay (sampleRate, 512);
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        zam->processBlock (silence, midi);
        zam->releaseResources();

        juce::MemoryBlock zamState;
        zam->getStateInformation (zamState);

        // The state must carry the threshold, or the comparison below would test nothing.
        auto check = host.createInstance (types[0], sampleRate, 512, error);

        if (check == nullptr)
            return {};

        check->setStateInformation (zamState.getData(), (int) zamState.getSize());

        for (auto* p : check->getParameters())
        {
            if (p->getName (64) == "Threshold" && std::abs (p->getValue() - 0.5f) > 1.0e-6f)
            {
                error = "ZaMaximX2's state does not keep its threshold";
                return {};
            }
        }

        return testsupport::toStateBytes (*testsupport::makeVantrelDocument (0, types[0], zamState, {}));
    }

    static juce::String build (HostedZamRun& r)
    {
        auto& ardour = r.ardour;

        if (! ardour.isReady())
            return "cannot make the private Ardour folder";

        juce::String error;
        const auto vantrel = ardour.installBundle (juce::File (VANTREL_TEST_BUNDLE), error);
        const auto zam = vantrel != juce::File() ? ardour.installBundle (testsupport::unpackedZamBundle(), error) : juce::File();

        if (zam == juce::File())
            return error;

        r.vantrelClassId = ardour.classIdOf (vantrel);
        const auto state = stateHostingZam (zam, error);

        if (state.isEmpty())
            return error;

        const juce::String session = "zam";
        ScriptReport created;

        if (auto result = runScript (ardour, "create", session,
                                     { "track=ZamDirect:ZaMaximX2", "track=ZamMidSide:ZaMaximX2", "track=Hosted:" + vantrelName },
                                     created); ! result)
            return result.message();

        const auto folder = ardour.sessionFolder (session);

        if (! daw::placeStereoSignal (folder, session, "ZamDirect", r.input, sampleRate, error)
            || ! daw::placeStereoSignal (folder, session, "ZamMidSide", encodeMidSide (r.input), sampleRate, error)
            || ! daw::placeStereoSignal (folder, session, "Hosted", r.input, sampleRate, error)
            || ! daw::setPluginState (folder, session, "Hosted", ardour.classIdOf (vantrel), state, error))
            return error;

        ScriptReport listed;

        if (auto result = runScript (ardour, "open", session, { "params=ZamDirect", "params=Hosted" }, listed); ! result)
            return result.message();

        const int threshold = indexOf (listed.parameters["ZamDirect"], "Threshold");
        const int ms = indexOf (listed.parameters["Hosted"], "M/S");
        const int bypass = indexOf (listed.parameters["Hosted"], "Bypass");

        if (threshold < 0 || ms < 0 || bypass < 0)
            return "Ardour does not list ZaMaximX2's \"Threshold\" or the plug-in's \"M/S\" and \"Bypass\"";

        // The plug-in loads the hosted plug-in on its message thread after Ardour restored its
        // state: give it time before asking for the latency.
        const juce::StringArray steps {
            step ("set", "ZamDirect", threshold, zamThresholdDb), step ("set", "ZamMidSide", threshold, zamThresholdDb),
            "wait=2", "latency=Hosted", "latency=ZamDirect", "params=Hosted",
            "solo=ZamDirect", "wait=0.5", "export=zam-direct",
            "solo=ZamMidSide", "wait=0.5", "export=zam-mid-side",
            "solo=Hosted", "wait=0.5", "export=hosted-ms",
            step ("set", "Hosted", ms, 0.0), "wait=0.5", "export=hosted-lr",
            step ("set", "Hosted", ms, 1.0), step ("set", "Hosted", bypass, 1.0), "wait=0.5",
            "latency=Hosted:Bypassed", "export=hosted-bypassed", step ("set", "Hosted", bypass, 0.0), "wait=0.5", "save"
        };

        if (auto result = runScript (ardour, "open", session, steps, r.rendered); ! result)
            return result.message();

        if (auto result = runScript (ardour, "open", session,
                                     { "wait=2", "latency=Hosted", "params=Hosted", "solo=Hosted", "wait=0.5",
                                       "export=hosted-ms-reopened" },
                                     r.reopened); ! result)
            return result.message();

        return {};
    }
};

TEST_F (ArdourHostedZam, ArdourCompensatesTheHostedPluginsLatency)
{
    const auto direct = run->rendered.latency["ZamDirect"];
    const auto hosted = run->rendered.latency["Hosted"];

    EXPECT_GT (direct.first, 0) << "ZaMaximX2 reports latency";
    EXPECT_EQ (hosted.first, direct.first) << "the plug-in reports the hosted plug-in's latency";
    EXPECT_EQ (run->reopened.latency["Hosted"].first, direct.first) << "after reopening";
    std::cout << "[ figures  ] latency: ZaMaximX2 " << direct.first << " samples, through the plug-in "
              << hosted.first << ", after reopening " << run->reopened.latency["Hosted"].first << std::endl;

    // Aligned: the limited output lines up with the input, and the plug-in's bypass keeps the
    // latency (Ardour keeps compensating it) and gives the input unshifted.
    const auto limited = readExport (run->ardour, "hosted-ms");
    EXPECT_EQ (bestLag (run->input, limited, 1000), 0);
    EXPECT_EQ (run->rendered.latency["Bypassed"].first, direct.first) << "bypassed";

    const auto bypassed = readExport (run->ardour, "hosted-bypassed");
    const float bypassDifference = maxDifference (bypassed, run->input);
    EXPECT_LE (bypassDifference, 1.0e-6f);
    std::cout << "[ figures  ] bypassed: max |export - input| = " << bypassDifference << std::endl;
}

TEST_F (ArdourHostedZam, MsOffSoundsLikeArdourHostingZamDirectly)
{
    const auto direct = readExport (run->ardour, "zam-direct");
    const auto hosted = readExport (run->ardour, "hosted-lr");

    // The maximiser acts on this signal (else the comparison would show nothing): 15 dB of gain
    // into its 0 dB ceiling.
    EXPECT_GT (maxDifference (direct, run->input), 0.1f);
    EXPECT_GT (peakOf (direct), 0.9f);
    EXPECT_LE (peakOf (direct), 1.0f);

    const float difference = maxDifference (hosted, direct);
    EXPECT_EQ (difference, 0.0f);
    std::cout << "[ figures  ] M/S off: max |hosted - direct| = " << difference << std::endl;
}

TEST_F (ArdourHostedZam, MsOnEqualsZamOnMidAndSideDecoded)
{
    const auto expected = decodeMidSide (readExport (run->ardour, "zam-mid-side"));
    const auto hosted = readExport (run->ardour, "hosted-ms");

    const float difference = maxDifference (hosted, expected);
    EXPECT_LE (difference, 1.0e-5f);
    std::cout << "[ figures  ] M/S on: max |hosted - decode(zam(M, S))| = " << difference << std::endl;
}

TEST_F (ArdourHostedZam, HostedPluginAndItsStateSurviveReopening)
{
    const auto before = readExport (run->ardour, "hosted-ms");
    const auto after = readExport (run->ardour, "hosted-ms-reopened");
    const float difference = maxDifference (after, before);
    EXPECT_EQ (difference, 0.0f);
    std::cout << "[ figures  ] reopened: max |after - before| = " << difference << std::endl;

    // Ardour reads parameter names once, when it creates the instance, before it restores the
    // state: the proxies keep their default names in Ardour, although the plug-in names them
    // after the hosted plug-in's parameters (as its saved state, written by Ardour, shows).
    const auto saved = testsupport::fromStateBytes (daw::pluginState (run->ardour.sessionFolder ("zam"), "zam",
                                                                      "Hosted", run->vantrelClassId));
    ASSERT_NE (saved, nullptr) << "no state of the plug-in in the saved session";

    auto* names = saved->getChildByName ("NAMES");
    ASSERT_NE (names, nullptr);

    // Listed once after the plug-in loaded the hosted plug-in in a running session (and told
    // the host that names changed), and once after reopening.
    const auto& whileRunning = run->rendered.parameters["Hosted"];
    const auto& reopened = run->reopened.parameters["Hosted"];
    int checked = 0;

    for (auto* entry : names->getChildIterator())
    {
        const int k = entry->getIntAttribute ("k"), i = entry->getIntAttribute ("i");
        const auto index = (size_t) (7 + k * 128 + i);
        ASSERT_LT (index, whileRunning.size());
        ASSERT_LT (index, reopened.size());

        if (entry->getStringAttribute ("name") == "Threshold")
        {
            EXPECT_EQ (whileRunning[index].label, (k == 0 ? "Mid " : "Side ") + juce::String (i + 1));
            EXPECT_EQ (reopened[index].label, whileRunning[index].label);
            ++checked;
        }
    }

    EXPECT_EQ (checked, 1) << "the plug-in names one proxy after ZaMaximX2's threshold";
}

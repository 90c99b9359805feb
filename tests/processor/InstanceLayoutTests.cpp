// The channel layout a hosted instance is given, negotiated with fake instances whose accepted
// layouts the test decides: the order in which the mode's layouts are offered, extra buses
// disabled first and kept when the instance insists, and each refusal's text.

#include "processor/InstanceLayout.h"
#include "processor/LoadingErrors.h"
#include "support/FakePluginFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using testsupport::FakePluginInstance;
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;
using Buses = FakePluginInstance::Buses;
constexpr auto busesOf = &FakePluginInstance::busesOf;

namespace
{
    // The side chain is added after the main input, so it becomes input bus 1, the index that the
    // rules and checks below use.
    Buses withSidechain (const Set& in, const Set& out)
    {
        return busesOf (in, out).withInput ("Sidechain", Set::stereo());
    }

    // Compares just the main buses, so a layout passes whether its extra buses are enabled or
    // disabled.
    FakePluginInstance::LayoutRule mainBusesOnly (const Set& in, const Set& out)
    {
        // Both sets are captured by copy, because the rule is called long after this function has
        // returned and its reference parameters may be gone.
        return [=] (const Layout& l) { return l.getMainInputChannelSet() == in && l.getMainOutputChannelSet() == out; };
    }

    // Takes any main buses of its one layout, with a side chain or without.
    FakePluginInstance::LayoutRule anySidechain() { return mainBusesOnly (Set::stereo(), Set::stereo()); }

    // Refuses the stereo layout while the side chain is disabled, so the negotiation has to come
    // back with the bus kept. The bus count is tested before bus 1 is read.
    FakePluginInstance::LayoutRule sidechainRequired()
    {
        return [] (const Layout& l)
        {
            return l.getMainInputChannelSet() == Set::stereo() && l.getMainOutputChannelSet() == Set::stereo()
                && l.inputBuses.size() == 2 && l.inputBuses[1] == Set::stereo();
        };
    }

    // Reports every layout as taken and keeps the buses it has.
    struct LayoutIgnoringInstance : FakePluginInstance
    {
        // The rule agrees to every layout, while the override below reports success without
        // changing a bus. What was asked for and what the instance has can therefore differ, which
        // is how a taken layout can still be unusable.
        explicit LayoutIgnoringInstance (const Buses& buses)
            : FakePluginInstance (nullptr, 0, buses, [] (const Layout&) { return true; }) {}

        bool applyBusLayouts (const Layout&) override { return true; }
    };

    // One row of the table. A layout can be taken and still carry an error, so the two are stated
    // separately; an empty error means that the instance suits the mode.
    struct LayoutCase
    {
        const char* what;
        // A factory rather than an instance: negotiating changes the buses, so each row builds its
        // own instance when its turn comes, and the table stays copyable as an initializer list
        // needs.
        std::function<std::unique_ptr<juce::AudioProcessor>()> make;
        HostingMode mode;
        bool taken;
        int numIns, numOuts;
        const char* error;
        int sidechainEnabled; // -1: the instance has no side chain
    };

    // Keeps copies of the constructor arguments and builds the instance only when the factory is
    // called, so nothing here depends on temporaries in the table. Without a rule among the
    // arguments, the instance gets the constructor's default.
    template <typename... Args>
    std::function<std::unique_ptr<juce::AudioProcessor>()> fake (Args... args)
    {
        return [=] { return std::make_unique<FakePluginInstance> (nullptr, 0, args...); };
    }
}

TEST (InstanceLayout, EachModeFindsItsLayoutOrSaysWhyNot)
{
    const auto mono = Set::mono(), stereo = Set::stereo();

    // In Dual mono the first accepted offer wins, in the order 1/1, 1/2, 2/2. A stereo-only
    // instance refuses two offers and ends at 2/2, while one that accepts everything ends at 1/1
    // although it began in stereo. Stereo mode has no such fallback: a mono-only instance is
    // refused with both counts 0.
    const LayoutCase cases[] = {
        { "stereo only, Stereo", fake (busesOf (stereo, stereo), mainBusesOnly (stereo, stereo)),
          Stereo, true, 2, 2, "", -1 },
        { "stereo only, Dual mono: 1/1 and 1/2 refused", fake (busesOf (stereo, stereo), mainBusesOnly (stereo, stereo)),
          DualMono, true, 2, 2, "", -1 },
        { "mono only, Stereo", fake (busesOf (mono, mono), mainBusesOnly (mono, mono)),
          Stereo, false, 0, 0, loadingerrors::noStereoLayout, -1 },
        { "mono only, Dual mono", fake (busesOf (mono, mono), mainBusesOnly (mono, mono)),
          DualMono, true, 1, 1, "", -1 },
        { "mono to stereo, Dual mono", fake (busesOf (mono, stereo), mainBusesOnly (mono, stereo)),
          DualMono, true, 1, 2, "", -1 },
        { "a stereo plug-in first offered mono, Dual mono", fake (busesOf (stereo, stereo), [] (const Layout&) { return true; }),
          DualMono, true, 1, 1, "", -1 },
        { "no buses at all, Dual mono", fake (FakePluginInstance::noBuses()),
          DualMono, false, 0, 0, loadingerrors::noMonoOrStereoLayout, -1 },
        { "no buses at all, Stereo", fake (FakePluginInstance::noBuses()),
          Stereo, false, 0, 0, loadingerrors::noStereoLayout, -1 },
        { "output only, Stereo", fake (Buses().withOutput ("Out", stereo), [] (const Layout&) { return true; }),
          Stereo, false, 0, 0, loadingerrors::noStereoLayout, -1 },
        { "side chain that may go", fake (withSidechain (stereo, stereo), anySidechain()),
          Stereo, true, 2, 2, "", 0 },
        { "side chain that must stay", fake (withSidechain (stereo, stereo), sidechainRequired()),
          Stereo, true, 2, 2, "", 1 },
        { "side chain that must stay, Dual mono", fake (withSidechain (stereo, stereo), sidechainRequired()),
          DualMono, true, 2, 2, "", 1 },
        { "taken, but left mono, Stereo", [=] { return std::make_unique<LayoutIgnoringInstance> (busesOf (mono, mono)); },
          Stereo, true, 1, 1, loadingerrors::noUsableInputAndOutput, -1 },
        { "taken, but left mono, Dual mono", [=] { return std::make_unique<LayoutIgnoringInstance> (busesOf (mono, mono)); },
          DualMono, true, 1, 1, "", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = c.make();
        // The call changes the instance as well as returning a result, so both are compared below.
        const auto result = instancelayout::negotiate (*instance, c.mode);

        EXPECT_EQ (result.layoutTaken, c.taken);
        EXPECT_EQ (result.numIns, c.numIns);
        EXPECT_EQ (result.numOuts, c.numOuts);
        EXPECT_EQ (result.error, juce::String (c.error));
        // The verdict follows the error text and not the taken flag: the instance left mono in
        // Stereo mode has its layout taken, yet does not suit.
        EXPECT_EQ (result.suits(), juce::String (c.error).isEmpty());

        // After a refusal the result holds 0 and 0 while the instance may still have channels of
        // its own, so the two are compared only for a taken layout.
        if (result.layoutTaken)
        {
            EXPECT_EQ (instance->getMainBusNumInputChannels(), c.numIns);
            EXPECT_EQ (instance->getMainBusNumOutputChannels(), c.numOuts);
        }

        // Rows with -1 have no second input bus, and asking for it would give a null pointer.
        if (c.sidechainEnabled >= 0)
        {
            EXPECT_EQ (instance->getBus (true, 1)->isEnabled(), c.sidechainEnabled == 1);
        }
    }
}

// The order of the offers, seen by an instance that refuses all of them: each Dual-mono layout in
// turn, first without the side chain and then with it. Its own layout needs no asking: it is
// taken when it comes round.
TEST (InstanceLayout, DualMonoOffersEachLayoutWithoutAndThenWithTheOtherBuses)
{
    struct Offer
    {
        int ins, outs;
        bool sidechain;
        bool operator== (const Offer& o) const { return ins == o.ins && outs == o.outs && sidechain == o.sidechain; }
    };

    std::vector<Offer> offers;
    // The rule writes into the vector through a reference, so the vector is declared first and
    // outlives the instance.
    FakePluginInstance instance (nullptr, 0, withSidechain (Set::stereo(), Set::stereo()), [&] (const Layout& l)
    {
        // A disabled side chain keeps its place in the layout as an empty channel set, so bus 1
        // can be read for either kind of offer.
        offers.push_back ({ l.getMainInputChannelSet().size(), l.getMainOutputChannelSet().size(), ! l.inputBuses[1].isDisabled() });
        return false;
    });

    const auto result = instancelayout::negotiate (instance, DualMono);

    // Three layouts, each without and with the side chain, make six offers. The sixth, 2/2 with
    // the side chain, equals the layout the instance already has and never reaches the rule, which
    // leaves five.
    const std::vector<Offer> expected { { 1, 1, false }, { 1, 1, true }, { 1, 2, false }, { 1, 2, true }, { 2, 2, false } };
    // The loop indexes the recorded offers by the expected count, so a shorter record has to end
    // the test here.
    ASSERT_EQ (offers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (offers[i] == expected[i]) << "offer " << i << ": " << offers[i].ins << "/" << offers[i].outs
                                               << (offers[i].sidechain ? " with" : " without") << " side chain";

    EXPECT_TRUE (result.suits());
    EXPECT_EQ (result.numIns, 2);
    // The side chain was disabled in the last refused offer, so finding it enabled shows that a
    // refusal left the instance's own layout in place.
    EXPECT_TRUE (instance.getBus (true, 1)->isEnabled());
}

// The status line shows these after the plug-in's name; the tests compare with the names.
TEST (InstanceLayout, ErrorTextsReadAsTheStatusLineShowsThem)
{
    EXPECT_STREQ (loadingerrors::couldNotBeLoaded, "could not be loaded");
    EXPECT_STREQ (loadingerrors::noStereoLayout, "has no stereo in, stereo out layout (try Dual mono)");
    EXPECT_STREQ (loadingerrors::noMonoOrStereoLayout, "has no mono or stereo layout");
    EXPECT_STREQ (loadingerrors::noUsableInputAndOutput, "has no usable input and output");
}

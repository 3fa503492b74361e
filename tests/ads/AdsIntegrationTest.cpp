// The managers on the simulated networks: the primary's events really arrive on its own thread
// while frames run, so a handler that touched app state there would be a data race.

#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "backends/ads/SimulatedAds.h"
#include "platform/engine/ComponentRegistry.h"

namespace {

using adtest::AdsFixture;

// Reads the manager's state every frame, as a screen might, while the SDK's thread raises events.
class AdsStateProbe : public engine::Component {
    ENGINE_COMPONENT(AdsStateProbe)

public:
    // Sum of the polled values. It only has to take them in; the reads made during each frame are
    // what matters.
    int seen = 0;

protected:
    void OnUpdate() override {
        if (AdsManager* ads = AdsManager::Instance()) {
            seen += static_cast<int>(ads->CurrentBanner()) + ads->IsAdmobReady() +
                    ads->IsRewardedAdLoaded() + ads->IsInterstitialLoaded();
        }
    }
};
ENGINE_REGISTER_COMPONENT(AdsStateProbe);

// Adds the probe to the managers' own object, right after ConnectionHandlers. The searched text
// must stand in kAdsScene exactly as written here: without a match find returns npos, and replace
// then throws before the first test runs.
const std::string kProbedScene = [] {
    std::string scene = adtest::kAdsScene;
    const std::string plain = R"({"type": "ConnectionHandlers"})";
    scene.replace(scene.find(plain), plain.size(), plain + R"(, {"type": "AdsStateProbe"})");
    return scene;
}();

simads::SimulatedAdsOptions Options(simads::Fill primary, simads::Fill secondary,
                                    simads::Viewer viewer = simads::Viewer::Watch) {
    simads::SimulatedAdsOptions o;
    o.primary = primary;
    o.secondary = secondary;
    // The run lengths in the tests rest on these two times: a load answers after 0.5 s and an ad
    // stays up for 1 s.
    o.latency = 0.5;
    o.showTime = 1.0;
    o.viewer = viewer;
    return o;
}

// The base constructor sets its fakes first and the networks member is built after it, so the
// simulated networks are the ones in use.
class SimulatedFixture : public AdsFixture {
public:
    explicit SimulatedFixture(const simads::SimulatedAdsOptions& options)
        : networks(simads::InstallSimulatedAdNetworks(options)) {}
    // Members are destroyed before the base destructor runs, so the scene is cleared here, while
    // the networks its managers use still exist.
    ~SimulatedFixture() { engine.GetScene().Clear(); }

    std::unique_ptr<simads::SimulatedAdNetworks> networks;
};

TEST(AdsOnSimulatedNetworks, TheRewardedAdOfTheOfferPaysOutOnlyWhenWatched) {
    struct Case {
        simads::Viewer viewer;
        int success;
        int fail;
    };
    for (const Case& c : {Case{simads::Viewer::Watch, 1, 0}, Case{simads::Viewer::Close, 0, 1}}) {
        SimulatedFixture f(Options(simads::Fill::Fill, simads::Fill::Fill, c.viewer));
        f.Load(kProbedScene);
        f.RunFor(2);  // keys at once, start-up step at 1 s, loads 0.5 s later
        ASSERT_TRUE(f.Ads().IsRewardedAdLoaded());
        int success = 0;
        int fail = 0;
        f.Ads().ShowRewardedAdsCombined([&] { ++success; }, [&] { ++fail; });
        EXPECT_EQ(f.Count("ADS: show admob"), 1);
        // The ad is up for 1 s; the extra 0.1 s leaves a few frames for the result to reach the
        // main thread.
        f.RunFor(1.1);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(fail, c.fail);
        EXPECT_EQ(f.Count("AdMob (simulated): show rewarded rewarded-1"), 1);
        f.RunFor(1);
        EXPECT_EQ(f.Count("AdMob (simulated): load rewarded rewarded-1"), 2)
            << "reloaded after the close";
        EXPECT_TRUE(f.Ads().IsRewardedAdLoaded());
    }
}

TEST(AdsOnSimulatedNetworks, AnInterstitialShowsAndItsContinuationRunsAfterItCloses) {
    SimulatedFixture f(Options(simads::Fill::Fill, simads::Fill::Fill));
    f.Load(kProbedScene);
    f.RunFor(2);
    ASSERT_TRUE(f.Ads().IsInterstitialLoaded());
    int runs = 0;
    f.Ads().LoadAdmobInterstitial([&] { ++runs; });
    EXPECT_EQ(f.Count("SHOW INTERSTITITAL ADMOB"), 1);
    // Half way through the 1 s show the continuation must still be pending; the next second takes
    // the test past the close.
    f.RunFor(0.5);
    EXPECT_EQ(runs, 0);
    f.RunFor(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.Ads().CurrentBanner(), AdsManager::BannerShown::AdMob);
    EXPECT_EQ(f.Count("AdMob (simulated): load interstitial inter-1"), 2);
}

TEST(AdsOnSimulatedNetworks, WithoutPrimaryFillTheSecondaryInterstitialAndBannerStepIn) {
    SimulatedFixture f(Options(simads::Fill::NoFill, simads::Fill::Fill));
    f.Load(kProbedScene);
    f.RunFor(2);
    // After the first request the AdMob wait takes 0.9 s instead of 5 s, and without a connection
    // no ad would be tried.
    f.CoreRef().IsFirstAdRun = false;
    f.CoreRef().IsInternetConnected = true;
    int runs = 0;
    f.Ads().LoadAdmobInterstitial([&] { ++runs; });
    // The AdMob wait ends at 0.9 s and the secondary ad then shows until about 1.9 s, so it is
    // still up at 1 s and closed at 2 s.
    f.RunFor(1.0);
    EXPECT_EQ(f.Count("TavirAds (simulated): show Interstitial_Android"), 1);
    EXPECT_EQ(f.Count("SHOW BANNER TAVIR"), 1) << "the AdMob banner failed to load";
    EXPECT_EQ(runs, 0);
    f.RunFor(1.0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.Count("TavirAds (simulated): show banner Banner_Android"), 1);
}

TEST(AdsOnSimulatedNetworks, AFirstRequestWithNothingToShowGivesUpAfterBothWaits) {
    SimulatedFixture f(Options(simads::Fill::NoFill, simads::Fill::NoFill));
    f.Load(kProbedScene);
    double start = f.Now();
    int runs = 0;
    double ranAt = -1;
    f.Ads().LoadAdmobInterstitial([&] {
        ++runs;
        ranAt = f.Now();
    });
    f.RunFor(11);
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(ranAt - start, 10.0, 1e-6);
    // A wait checks at once and after each of 50 steps of 0.1 s, which makes 51. Only one of the
    // two waits writes this line, or the count would be 102.
    EXPECT_EQ(f.CountStartingWith("IsVideoAdReady! Initialized -> "), 51);
}

}  // namespace

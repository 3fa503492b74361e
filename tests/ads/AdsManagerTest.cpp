#include "ads/AdsManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AdsTestSupport.h"
#include "backends/curl/CurlTransport.h"
#include "core/Core.h"
#include "platform/engine/GameObject.h"
#include "platform/web/LoopbackServer.h"
#include "platform/web/WebRequest.h"
#include "support/Frames.h"

namespace {

using adtest::AdsFixture;

// Times here are built up frame by frame, so they are compared with a margin far below the 0.1 s
// step of the waits: a check made one step early or late still fails.
constexpr double kTimeTolerance = 1e-6;

// Builds the test scene with extra JSON members on its AdsManager component. `fields` must hold at
// least one member and no outer braces: "popupDelay": 2 gives {"type": "AdsManager", "popupDelay":
// 2}. An empty string would leave a comma before the closing brace.
std::string WithAdsManagerFields(const std::string& fields) {
    std::string scene = adtest::kAdsScene;
    const std::string plain = R"({"type": "AdsManager"})";
    // If the base scene no longer contains this exact text, find returns npos and replace throws
    // std::out_of_range, so a test can't go on with a scene that lacks its fields.
    scene.replace(scene.find(plain), plain.size(), R"({"type": "AdsManager", )" + fields + "}");
    return scene;
}

// Two panels, the second on an inactive object: only the first is asked for an ad.
const std::string kSceneWithPanels = [] {
    // The paths are parent/child names, so they must match the object names spliced in below.
    std::string scene = WithAdsManagerFields(R"("nativeAdsManagers": ["Panels/On", "Panels/Off"])");
    // The matched object is written back with the new one after it, which keeps the secondary
    // network's manager in the scene. This runs during static initialization: if the text were
    // absent, the throw would end the program before the first test.
    const std::string last = R"({"name": "Tavir", "components": [{"type": "TavirAdsManager"}]})";
    scene.replace(scene.find(last), last.size(), last + R"(, {"name": "Panels", "children": [
                     {"name": "On", "components": [{"type": "NativeAdsManager"}]},
                     {"name": "Off", "active": false, "components": [{"type": "NativeAdsManager"}]}]})");
    return scene;
}();

TEST(AdsManagerStartUp, InitializesAtOnceThenLoadsOneSecondLaterThroughTheExecutor) {
    AdsFixture f;
    f.Load(kSceneWithPanels);
    // No frame has been stepped yet, so the SDK must have been initialized while the scene was
    // loading.
    EXPECT_EQ(f.admobSdk->initialized, std::vector<std::string>{"app-1"});
    EXPECT_EQ(f.Ads().AdmobConfigModel()->AppId, "app-1");
    EXPECT_FALSE(f.Ads().IsAdmobReady());

    // Stops one frame short of the one-second wait, so that the single frame below is the one that
    // ends it.
    f.RunFor(0.98);
    EXPECT_TRUE(f.admobSdk->rewardedAds.empty());
    EXPECT_EQ(f.Count("IS ADMOB READY: True"), 0);

    f.RunFrames(1);  // 1 s: the wait ends, and the executor runs the queued start-up step
    EXPECT_TRUE(f.Ads().IsAdmobReady());
    EXPECT_EQ(f.Count("IS ADMOB READY: True"), 1);
    EXPECT_NEAR(f.First("IS ADMOB READY: True").time, 1.0, 1e-9);
    // The rewarded ad and the native request are already made in this frame, while the
    // interstitial takes one more pass of the executor. Moving a check across the RunFrames below
    // breaks it.
    ASSERT_EQ(f.admobSdk->rewardedAds.size(), 1u);
    EXPECT_EQ(f.admobSdk->rewardedAds[0]->adUnit, "rewarded-1");
    EXPECT_EQ(f.admobSdk->rewardedAds[0]->loads, 1);
    EXPECT_TRUE(f.admobSdk->interstitials.empty()) << "its creation is queued for the next pass";
    ASSERT_EQ(f.admobSdk->loaders.size(), 1u) << "the inactive panel is never asked";
    EXPECT_EQ(f.admobSdk->loaders[0]->adUnit, "native-1");
    EXPECT_EQ(f.admobSdk->loaders[0]->loads, 1);

    f.RunFrames(1);
    ASSERT_EQ(f.admobSdk->interstitials.size(), 1u);
    EXPECT_EQ(f.admobSdk->interstitials[0]->adUnit, "inter-1");
    EXPECT_EQ(f.admobSdk->interstitials[0]->loads, 1);

    // Five more seconds would show a start-up step that repeats itself.
    f.RunFor(5);
    EXPECT_EQ(f.admobSdk->initialized.size(), 1u);
    EXPECT_EQ(f.admobSdk->loaders.size(), 1u) << "native ads are requested once a run";
}

// A duplicate never takes the first one's place; on the managers' own object only the duplicate
// goes, so the other managers stay.
TEST(AdsManagerStartUp, ADuplicateIsDestroyedAndItsKeyRequestDropped) {
    // `find` is replaced once in the plain scene to plant the duplicate. Both search texts stop
    // before the closing brace, so what follows in the scene closes the last object inserted.
    struct Case {
        const char* where;
        const char* find;
        const char* replace;
        const char* gone;  // the object the duplicate takes with it
    };
    const Case cases[] = {
        {"another object", R"({"name": "Tavir")",
         R"({"name": "Second", "components": [{"type": "AdsManager"}]}, {"name": "Tavir")",
         "Second"},
        {"the managers' own object", R"({"type": "AdsManager")",
         R"({"type": "AdsManager"}, {"type": "AdsManager")", nullptr},
    };
    for (const Case& c : cases) {
        AdsFixture f;
        std::string scene = adtest::kAdsScene;
        scene.replace(scene.find(c.find), std::string_view(c.find).size(), c.replace);
        f.Load(scene);
        // The pointers are taken before the first frame, as the duplicate is gone only after it;
        // the later checks compare against them to prove that the survivors are the same objects.
        engine::GameObject* managers = f.engine.GetScene().Find("Managers");
        AdsManager* first = managers->GetComponent<AdsManager>();
        EXPECT_EQ(AdsManager::Instance(), first) << c.where;
        f.RunFrames(1);
        // Null when the duplicate sits on the managers' own object, where no object may disappear.
        if (c.gone) {
            EXPECT_EQ(f.engine.GetScene().Find(c.gone), nullptr) << c.where;
        }
        ASSERT_EQ(f.engine.GetScene().Find("Managers"), managers) << c.where;
        EXPECT_EQ(managers->GetComponents<AdsManager>().size(), 1u) << c.where;
        EXPECT_NE(managers->GetComponent<Core>(), nullptr) << c.where;
        EXPECT_EQ(AdsManager::Instance(), first) << c.where;
        // One initialization for two managers: the duplicate's own key request never reached the
        // SDK.
        EXPECT_EQ(f.admobSdk->initialized.size(), 1u) << c.where;
    }
}

// Part of the timing table: each network's wait checks at once and then after each 0.1 s, until
// the single-precision sum of the steps reaches the limit.
TEST(AdsManagerInterstitial, WaitsOfBothNetworksFollowTheTimingTable) {
    // One request with nothing ready on either network, so both waits run their full length.
    struct Case {
        bool firstRun;
        const char* popupDelay;
        // Checks of one network. The first comes at 0 s, so n checks span n - 1 gaps of 0.1 s: 51
        // checks take 5.0 s, 10 take 0.9 s and 20 take 1.9 s.
        int checks;
        // The sum as logged. In single precision fifty steps of 0.1 stay just under 5, so a 51st
        // is needed and the text is 5.0999975. Ten steps land just above 1, which ends that wait
        // without an eleventh.
        const char* waitText;
        double waitSeconds;
    };
    // The middle row keeps the delay of 5 and still ends at 1: the delay counts only while
    // IsFirstAdRun is set.
    const Case cases[] = {
        {true, "5", 51, "5.0999975", 5.0},   // the first request of a run, default delay
        {false, "5", 10, "1.0000001", 0.9},  // any later request
        {true, "2", 20, "2.0000002", 1.9},   // another delay changes the first request only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("first run ") + (c.firstRun ? "yes" : "no") + ", delay " +
                     c.popupDelay);
        AdsFixture f;
        f.Start(WithAdsManagerFields(std::string(R"("popupDelay": )") + c.popupDelay));
        f.CoreRef().IsFirstAdRun = c.firstRun;
        f.CoreRef().IsInternetConnected = true;
        auto& interstitial = *f.admobSdk->interstitials.back();
        // Only the queries made by this request matter, so earlier ones are subtracted.
        int queriesBefore = interstitial.loadedQueries;
        double start = f.Now();
        int runs = 0;
        double ranAt = -1;
        f.Ads().LoadAdmobInterstitial([&] {
            ++runs;
            ranAt = f.Now();
        });
        // The two waits run one after the other. The extra second would reveal a continuation that
        // runs twice or a wait that starts again.
        f.RunFor(2 * c.waitSeconds + 1);

        EXPECT_EQ(interstitial.loadedQueries - queriesBefore, c.checks);
        // As many lines as AdMob checks: the secondary network's wait adds none of its own.
        EXPECT_EQ(f.CountStartingWith("IsVideoAdReady! Initialized -> "), c.checks);
        auto admobGaveUp = f.First("TIME ADMOB: ");
        EXPECT_EQ(admobGaveUp.text, std::string("TIME ADMOB: ") + c.waitText);
        EXPECT_NEAR(admobGaveUp.time - start, c.waitSeconds, kTimeTolerance);
        auto tavirGaveUp = f.First("TIME TAVIR: ");
        EXPECT_EQ(tavirGaveUp.text, std::string("TIME TAVIR: ") + c.waitText);
        // The secondary wait begins at the moment the AdMob one gives up, so its end lies at twice
        // the length: 10.0, 1.8 and 3.8 s for the three rows.
        EXPECT_NEAR(tavirGaveUp.time - start, 2 * c.waitSeconds, kTimeTolerance);
        EXPECT_EQ(f.Count("SHOW INTERSTITITAL TAVIR"), 1) << "written when the wait starts";
        EXPECT_EQ(runs, 1);
        EXPECT_NEAR(ranAt - start, 2 * c.waitSeconds, kTimeTolerance);
        EXPECT_FALSE(f.CoreRef().IsFirstAdRun);
    }
}

TEST(AdsManagerInterstitial, WithoutNetworkAfterTheFirstRequestTheContinuationRunsAtOnce) {
    AdsFixture f;
    f.Start();
    f.CoreRef().IsFirstAdRun = false;
    f.CoreRef().IsInternetConnected = false;
    int runs = 0;
    f.Ads().LoadAdmobInterstitial([&] { ++runs; });
    // Checked before a frame is stepped: the continuation has to run inside the call itself.
    EXPECT_EQ(runs, 1);
    // Longer than the two waits of a later request, 0.9 s each, so a wait started by mistake would
    // have run the continuation a second time by now.
    f.RunFor(3);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.admobSdk->banners.empty()) << "no ad is tried";
    EXPECT_EQ(f.CountStartingWith("IsVideoAdReady"), 0);
    EXPECT_FALSE(f.CoreRef().IsFirstAdRun);
}

TEST(AdsManagerInterstitial,
     AnAdmobInterstitialFoundAtTheFirstCheckShowsAndTheContinuationWaitsForItsClose) {
    AdsFixture f;
    f.Start();
    auto first = f.admobSdk->interstitials.back();
    // Set before the request, because the first check happens inside the call.
    first->loaded = true;
    int runs = 0;
    f.Ads().LoadAdmobInterstitial([&] { ++runs; });
    EXPECT_EQ(f.Count("SHOW INTERSTITITAL ADMOB"), 1);
    // Count matches the whole text of a log entry: the entry "SHOW INTERSTITITAL ADMOB" is in the
    // log too and isn't counted here. CountStartingWith is the one for prefixes.
    EXPECT_EQ(f.Count("SHOW"), 1);
    EXPECT_FALSE(f.CoreRef().IsFirstAdRun);
    EXPECT_EQ(first->shows, 0) << "the show goes through the executor";
    EXPECT_TRUE(f.admobSdk->banners.empty());

    f.RunFrames(1);
    EXPECT_EQ(first->shows, 1);
    ASSERT_EQ(f.admobSdk->banners.size(), 1u) << "every request renews the banner";
    EXPECT_EQ(f.admobSdk->banners[0]->adUnit, "banner-1");
    EXPECT_EQ(f.admobSdk->banners[0]->loads, 1);
    EXPECT_EQ(f.admobSdk->bannerWidths, std::vector<int>{admob::AdSize::FullWidth});
    EXPECT_EQ(f.Count("REQUEST BANNER ADMOB"), 1);

    // Twelve seconds outlast two default waits of 5 s each, so a timeout still running behind the
    // ad would have released the continuation.
    f.RunFor(12);
    EXPECT_EQ(runs, 0) << "pending until the ad is dismissed";
    EXPECT_EQ(f.CountStartingWith("SHOW INTERSTITITAL TAVIR"), 0);

    // Stands for the SDK's close event. Its handler only queues work, hence the frame needed
    // before the continuation runs and the next ad is made.
    f.admobSdk->Raise([&] { first->OnAdClosed.Invoke(); });
    EXPECT_EQ(runs, 0) << "the handler's work waits for the main thread";
    f.RunFrames(1);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(f.admobSdk->interstitials.size(), 2u) << "a fresh interstitial loads at once";
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(f.admobSdk->interstitials[1]->loads, 1);

    // Raised on the ad that was destroyed. If its handler were still attached, the next frame
    // would handle a second close for the same request.
    f.admobSdk->Raise([&] { first->OnAdClosed.Invoke(); });
    f.RunFrames(1);
    EXPECT_EQ(runs, 1) << "the replaced interstitial is no longer heard";
}

// The secondary banner is shown with the secondary interstitial unless an AdMob banner is up. A
// later request replaces the AdMob banner, which is not up until the new one has loaded.
TEST(AdsManagerInterstitial, FallsBackToTheSecondaryNetworkWithItsBannerOnlyWithoutAnAdmobBanner) {
    // What the AdMob banner does before the interstitial falls back. None means that no answer has
    // come yet, which counts as no banner, just like a failure.
    enum class BannerEvent { Loaded, Failed, None, LoadedThenRenewed };
    struct Case {
        BannerEvent event;
        AdsManager::BannerShown expectedBanner;
        int secondaryBanners;
    };
    const Case cases[] = {
        {BannerEvent::Loaded, AdsManager::BannerShown::AdMob, 0},
        {BannerEvent::Failed, AdsManager::BannerShown::None, 1},
        {BannerEvent::None, AdsManager::BannerShown::None, 1},
        {BannerEvent::LoadedThenRenewed, AdsManager::BannerShown::None, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        AdsFixture f;
        f.Start();
        // Makes this a later request, whose waits have a limit of 1 whatever the delay is. The 0.9
        // s and 2 s steps below rely on that.
        f.CoreRef().IsFirstAdRun = false;
        f.CoreRef().IsInternetConnected = true;
        int runs = 0;
        f.Ads().LoadAdmobInterstitial([&] { ++runs; });
        f.RunFrames(1);
        ASSERT_EQ(f.admobSdk->banners.size(), 1u);
        auto banner = f.admobSdk->banners[0];
        // The renewed case starts out like the loaded one, so that a banner that was really up is
        // then replaced.
        if (c.event == BannerEvent::Loaded || c.event == BannerEvent::LoadedThenRenewed)
            f.admobSdk->Raise([&] { banner->OnAdLoaded.Invoke(); });
        if (c.event == BannerEvent::Failed)
            f.admobSdk->Raise([&] { banner->OnAdFailedToLoad.Invoke({"no fill"}); });
        // The banner's event is handled in this frame; CurrentBanner is not changed before it.
        f.RunFrames(1);
        if (c.event == BannerEvent::LoadedThenRenewed) {
            ASSERT_EQ(f.Ads().CurrentBanner(), AdsManager::BannerShown::AdMob);
            // Two waits of 0.9 s end 1.8 s after the request, so 2 s is enough for the
            // continuation to run.
            f.RunFor(2);  // nothing on either network: the first request gives up
            ASSERT_EQ(runs, 1);
            // Counted anew, so that the checks shared by all cases below see only the second
            // request.
            runs = 0;
            f.Ads().LoadAdmobInterstitial([&] { ++runs; });
            f.RunFrames(1);
            ASSERT_EQ(f.admobSdk->banners.size(), 2u) << "the banner is requested anew";
            EXPECT_TRUE(banner->destroyed);
        }
        EXPECT_EQ(f.Ads().CurrentBanner(), c.expectedBanner);

        // The renewed case has already logged one secondary wait and its timeout. Comparing with
        // these counts lets the same expectations serve all four cases.
        const int tavirLines = f.Count("SHOW INTERSTITITAL TAVIR");
        const int tavirTimeouts = f.CountStartingWith("TIME TAVIR");
        // Made ready only now, while the AdMob wait is still running: the secondary network must
        // not be used before that wait has given up.
        f.tavirSdk->MakeReady({"Interstitial_Android"});
        f.RunFor(0.9);  // the AdMob wait gives up; the secondary wait finds the ad at once
        EXPECT_EQ(f.tavirSdk->shows, std::vector<std::string>{"Interstitial_Android"});
        // One line when the secondary wait starts and another when it shows the ad; with no ad
        // found there is only the first.
        EXPECT_EQ(f.Count("SHOW INTERSTITITAL TAVIR") - tavirLines, 2);
        EXPECT_EQ(f.Count("SHOW BANNER TAVIR"), c.secondaryBanners);
        EXPECT_EQ(f.tavirSdk->bannerLoads.size(), static_cast<size_t>(c.secondaryBanners));
        EXPECT_EQ(runs, 0) << "pending until the show's result";

        // The secondary network's result runs the continuation within this call, with no frame
        // between. A skipped interstitial still lets the caller go on.
        f.tavirSdk->Finish("Interstitial_Android", tavir::ShowResult::Skipped);
        EXPECT_EQ(runs, 1);
        // Gives a wait that didn't stop at the show the time to expire: it would run the
        // continuation again or log a timeout.
        f.RunFor(2);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(f.CountStartingWith("TIME TAVIR"), tavirTimeouts);
    }
}

// Both waits add to the one shared sum, so the first to reach the limit ends the second one and
// starts the secondary wait; only the second continuation ever runs.
TEST(AdsManagerInterstitial, ASecondRequestDuringAWaitDropsTheFirstContinuation) {
    // Here the requests overlap by 0.3 s, less than the 0.9 s that one wait takes, so the first is
    // still checking when the second arrives.
    AdsFixture f;
    f.Start();
    f.CoreRef().IsFirstAdRun = false;
    f.CoreRef().IsInternetConnected = true;
    double start = f.Now();
    int firstRuns = 0;
    int secondRuns = 0;
    double secondAt = -1;
    f.Ads().LoadAdmobInterstitial([&] { ++firstRuns; });
    f.RunFor(0.3);
    f.Ads().LoadAdmobInterstitial([&] {
        ++secondRuns;
        secondAt = f.Now();
    });
    // Traced from the first request: at 0.3 s the second one clears the sum and adds one step. At
    // 0.4, 0.5, 0.6 and 0.7 s both waits add, which makes nine. The first addition at 0.8 s is the
    // tenth and reaches the limit.
    f.RunFor(5);
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(secondRuns, 1);
    // The wait that didn't reach the limit itself ends without a log line and without starting a
    // secondary wait of its own.
    EXPECT_EQ(f.CountStartingWith("TIME ADMOB: "), 1);
    EXPECT_EQ(f.CountStartingWith("TIME TAVIR: "), 1);
    // Ten steps of the shared sum after the second request's reset, two per 0.1 s from 0.4 s on.
    EXPECT_NEAR(f.First("TIME ADMOB: ").time - start, 0.8, kTimeTolerance);
    // The secondary wait runs alone from 0.8 s, with ten checks over 0.9 s, which gives 1.7 s.
    EXPECT_NEAR(secondAt - start, 1.7, kTimeTolerance);
}

TEST(AdsManagerInterstitial, ABannerRequestedBeforeTheKeysIsMadeWhenTheyArrive) {
    web::CurlTransport::GlobalInit();
    // The transport is shared by the whole process, so it is put back at the end of the test.
    web::SetTransport(std::make_shared<web::CurlTransport>());
    // Declared before the server, whose handler waits on it, so that it is destroyed after the
    // server.
    webtest::Gate answer;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        // Keeps the key request unanswered until the test opens the gate. Without this the answer
        // could arrive before the "no banner yet" checks.
        answer.WaitOpen();
        // The answer brings no keys, yet start-up must go on: the banner made afterwards still has
        // the unit banner-1.
        e.Reply(404, "");
    });
    {
        // In a scope of its own, so that the fixture is gone before the transport is removed.
        AdsFixture f;
        std::string scene = adtest::kAdsScene;
        const std::string off = R"("isEnabled": false)";
        // Takes out the setting that turns the download off and puts the server's address in its
        // place; find must succeed here as well, or replace throws.
        scene.replace(scene.find(off), off.size(),
                      R"("configUrl": ")" + server.Url("/keys.json") + R"(")");
        f.Load(scene);
        int runs = 0;
        f.Ads().LoadAdmobInterstitial([&] { ++runs; });
        // The request has renewed the banner by now if nothing holds it back; with keys at hand
        // one frame is enough for that.
        f.RunFrames(5);
        EXPECT_TRUE(f.admobSdk->initialized.empty());
        EXPECT_TRUE(f.admobSdk->banners.empty()) << "no keys, no banner yet";
        answer.Open();
        // The answer crosses a real socket and thread: wait in real time, not in frames.
        testsupport::RunFramesUntil([&] { f.RunFrames(1); },
                                    [&] { return !f.admobSdk->initialized.empty(); });
        ASSERT_EQ(f.admobSdk->initialized.size(), 1u) << "the download should have ended by now";
        // The loop stops at the first frame that shows an initialized SDK, so the banner must have
        // been made in that same frame.
        ASSERT_EQ(f.admobSdk->banners.size(), 1u) << "made as soon as the keys are there";
        EXPECT_EQ(f.admobSdk->banners[0]->adUnit, "banner-1");
        EXPECT_EQ(f.Count("REQUEST BANNER ADMOB"), 1);
        // The remembered request is used up: another frame makes no second banner.
        f.RunFrames(1);
        EXPECT_EQ(f.admobSdk->banners.size(), 1u);
    }
    web::SetTransport(nullptr);
}

// Called while no AdMob interstitial is loaded: a new one is asked for, and the secondary network
// shows instead, or the continuation runs at once.
TEST(AdsManagerInterstitial, ShowInterstitialWithoutALoadedAdFallsBackAtOnce) {
    for (bool secondaryReady : {true, false}) {
        SCOPED_TRACE(secondaryReady ? "secondary ready" : "nothing ready");
        AdsFixture f;
        f.Start();
        if (secondaryReady)
            f.tavirSdk->MakeReady({"Interstitial_Android"});
        int runs = 0;
        // Unlike LoadAdmobInterstitial this call starts no wait, so its outcome can be read before
        // a frame is stepped.
        f.Ads().ShowInterstitial([&] { ++runs; });
        EXPECT_EQ(f.Count("SHOW 2"), 1);
        EXPECT_EQ(runs, secondaryReady ? 0 : 1);
        EXPECT_EQ(f.tavirSdk->shows.size(), secondaryReady ? 1u : 0u);
        if (secondaryReady) {
            // For an interstitial even a failed show runs the continuation; the result matters
            // only for rewarded ads.
            f.tavirSdk->Finish("Interstitial_Android", tavir::ShowResult::Failed);
            EXPECT_EQ(runs, 1);
        }
        // Creating the replacement is queued, so it shows up one frame later.
        f.RunFrames(1);
        EXPECT_EQ(f.admobSdk->interstitials.size(), 2u) << "a new AdMob interstitial is created";
        EXPECT_TRUE(f.admobSdk->interstitials[0]->destroyed);
    }
}

// A publisher may space interstitials out: a request within interstitialMinSeconds of the last
// one shown, on either network, shows none and continues at once; 0, the default, spaces nothing.
TEST(AdsManagerInterstitial, ARequestTooSoonAfterTheLastInterstitialShowsNoneAndContinuesAtOnce) {
    // The gaps lie 0.1 s to either side of the 30 s limit, which is several frames, so rounding in
    // the summed time can't tip a case over.
    const struct {
        const char* name;
        const char* minSeconds;  // null: the scene doesn't set it
        bool firstOnSecondary;
        double gap;  // from the first ad's show to the second request
        bool skipped;
    } cases[] = {
        {"unset", nullptr, false, 1, false},
        {"0", "0", false, 1, false},
        {"within the spacing", "30", false, 29.9, true},
        {"just past it", "30", false, 30.1, false},
        {"a secondary interstitial counts too", "30", true, 29.9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdsFixture f;
        f.Start(c.minSeconds ? WithAdsManagerFields(std::string(R"("interstitialMinSeconds": )") +
                                                    c.minSeconds)
                             : std::string(adtest::kAdsScene));
        f.CoreRef().IsInternetConnected = true;
        int runs = 0;
        double shownAt = 0;
        if (c.firstOnSecondary) {
            f.tavirSdk->MakeReady({"Interstitial_Android"});
            f.Ads().LoadAdmobInterstitial([&] { ++runs; });
            // AdMob has nothing loaded, so its wait must run out first. Stepping single frames
            // catches the frame of the show, which shownAt needs; the bound ends the loop if no
            // show ever comes.
            for (int i = 0; i < 1000 && f.tavirSdk->shows.empty(); ++i)
                f.RunFrames(1);
            ASSERT_EQ(f.tavirSdk->shows.size(), 1u);
            shownAt = f.Now();
            f.tavirSdk->Finish("Interstitial_Android", tavir::ShowResult::Finished);
        } else {
            f.admobSdk->interstitials.back()->loaded = true;
            // Taken before the call, because a loaded AdMob ad is found at the first check, inside
            // the request.
            shownAt = f.Now();
            f.Ads().LoadAdmobInterstitial([&] { ++runs; });
            f.RunFrames(1);
            // Taken before the close is handled, since a new interstitial then becomes the last in
            // the list.
            auto shown = f.admobSdk->interstitials.back();
            f.admobSdk->Raise([&] { shown->OnAdClosed.Invoke(); });
            f.RunFrames(1);
        }
        ASSERT_EQ(runs, 1);
        // An ad is ready in every case, so only the spacing can be the reason for showing none.
        f.admobSdk->interstitials.back()->loaded = true;
        // Showing and closing have used up part of the gap, and only the remainder is run. After
        // two frames of 0.02 s, 29.9 leaves 29.86 s.
        f.RunFor(c.gap - (f.Now() - shownAt));
        const int shows = f.Count("SHOW");
        f.Ads().LoadAdmobInterstitial([&] { ++runs; });
        // A skipped request has continued inside the call, making two runs. One that shows its ad
        // leaves its continuation pending, so the count stays at one.
        EXPECT_EQ(runs, c.skipped ? 2 : 1);
        EXPECT_EQ(f.Count("SHOW"), c.skipped ? shows : shows + 1);
        EXPECT_EQ(f.CountStartingWith("NO INTERSTITIAL: "), c.skipped ? 1 : 0);
        if (c.skipped) {
            const std::string line = f.First("NO INTERSTITIAL: ").text;
            // The seconds come from summed frames, so only the whole part is fixed; the digits
            // after the point are left open.
            EXPECT_EQ(line.rfind("NO INTERSTITIAL: 29.", 0), 0u) << line;
            EXPECT_TRUE(line.ends_with(" s since the last one, under interstitialMinSeconds 30"))
                << line;
        }
    }
}

// Counts the calls of a rewarded request's two callbacks. They hold this object's address, so it
// must stay in place for as long as the manager may call them.
struct RewardedCounts {
    int success = 0;
    int fail = 0;
    std::function<void()> OnSuccess() {
        return [this] { ++success; };
    }
    std::function<void()> OnFail() {
        return [this] { ++fail; };
    }
};

// An AdMob rewarded ad shown and closed: with its reward the success continuation runs, without
// it the failure continuation, so the install goes on either way. A pending interstitial
// continuation runs as well, and a new rewarded ad loads.
TEST(AdsManagerRewarded, AnAdmobAdEndsOnItsCloseWithOrWithoutTheReward) {
    for (bool earned : {true, false}) {
        SCOPED_TRACE(earned ? "earned" : "closed early");
        AdsFixture f;
        f.Start();
        auto rewarded = f.admobSdk->rewardedAds.back();
        rewarded->loaded = true;
        f.admobSdk->interstitials.back()->loaded = true;
        int interstitialRuns = 0;
        // With its ad loaded, this request is waiting for a close when the rewarded ad starts.
        // That close never comes in this test, so only the rewarded ad's end can release the
        // continuation.
        f.Ads().LoadAdmobInterstitial([&] { ++interstitialRuns; });

        RewardedCounts counts;
        f.Ads().ShowRewardedAdsCombined(counts.OnSuccess(), counts.OnFail());
        auto texts = f.Texts();
        ASSERT_GE(texts.size(), 2u);
        // The last two entries are compared by position, which fixes their order: the choice of
        // network is logged before the show.
        EXPECT_EQ(texts[texts.size() - 2], "ADS: show admob");
        EXPECT_EQ(texts.back(), "ADS: SHOW REWARDED");
        EXPECT_EQ(rewarded->shows, 0);
        f.RunFrames(1);
        EXPECT_EQ(rewarded->shows, 1);

        // Both events are raised together and in this order: the reward is only noted, and the
        // close then decides between success and failure. A close without a preceding reward is a
        // failure.
        f.admobSdk->Raise([&] {
            if (earned)
                rewarded->OnUserEarnedReward.Invoke({"coins", 5});
            rewarded->OnAdClosed.Invoke();
        });
        f.RunFrames(1);
        EXPECT_EQ(counts.success, earned ? 1 : 0);
        EXPECT_EQ(counts.fail, earned ? 0 : 1);
        EXPECT_EQ(f.Count("->>>>> REWARD EARNED"), earned ? 1 : 0);
        if (earned) {
            EXPECT_EQ(f.First("->>>>> REWARD EARNED").level, engine::LogLevel::Warning);
        }
        EXPECT_EQ(interstitialRuns, 1);
        // Two queued steps follow each other: this frame ran the continuations, and the next one
        // creates the new rewarded ad.
        EXPECT_EQ(f.admobSdk->rewardedAds.size(), 1u) << "the reload is queued";
        f.RunFrames(1);
        ASSERT_EQ(f.admobSdk->rewardedAds.size(), 2u);
        EXPECT_EQ(f.admobSdk->rewardedAds[1]->adUnit, "rewarded-1");
        EXPECT_EQ(f.admobSdk->rewardedAds[1]->loads, 1);
        // The sum would become 2 if the other callback, or the same one again, came later.
        f.RunFor(3);
        EXPECT_EQ(counts.success + counts.fail, 1);
    }
}

TEST(AdsManagerRewarded, TheSecondaryNetworksResultDecidesTheContinuation) {
    struct Case {
        tavir::ShowResult result;
        int success;
        int fail;
    };
    const Case cases[] = {
        {tavir::ShowResult::Finished, 1, 0},
        {tavir::ShowResult::Skipped, 0, 1},
        {tavir::ShowResult::Failed, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        AdsFixture f;
        f.Start();
        // The AdMob rewarded ad isn't marked as loaded, so the request passes on to this network.
        f.tavirSdk->MakeReady({"Rewarded_Android"});
        RewardedCounts counts;
        f.Ads().ShowRewardedAdsCombined(counts.OnSuccess(), counts.OnFail());
        EXPECT_EQ(f.Count("ADS: show tavir ads"), 1);
        EXPECT_EQ(f.tavirSdk->shows, std::vector<std::string>{"Rewarded_Android"});
        // Showing alone settles nothing: neither callback may run before the result.
        EXPECT_EQ(counts.success + counts.fail, 0);
        // Only Finished counts as a success. A skipped ad fails here, although it lets an
        // interstitial's caller continue.
        f.tavirSdk->Finish("Rewarded_Android", c.result);
        EXPECT_EQ(counts.success, c.success);
        EXPECT_EQ(counts.fail, c.fail);
    }
}

TEST(AdsManagerRewarded, WithNothingReadyTheFailureRunsAtOnce) {
    AdsFixture f;
    f.Start();
    RewardedCounts counts;
    // Rewarded requests don't wait for an ad to load: with none ready on either network the answer
    // is given within the call.
    f.Ads().ShowRewardedAdsCombined(counts.OnSuccess(), counts.OnFail());
    EXPECT_EQ(f.Texts().back(), "ADS: any ads not ready");
    EXPECT_EQ(counts.fail, 1);
    EXPECT_EQ(counts.success, 0);

    // The failure callback may be null, and the call must then not try to run it.
    f.Ads().ShowRewardedAdsCombined(counts.OnSuccess(), nullptr);
    EXPECT_EQ(f.Count("ADS: any ads not ready"), 2);
    EXPECT_EQ(counts.fail, 1) << "a null failure callback is only the log line";
}

TEST(AdsManagerRewarded, AnAdThatFailedToLoadIsSkippedForTheRestOfTheRun) {
    AdsFixture f;
    f.Start();
    auto rewarded = f.admobSdk->rewardedAds.back();
    f.admobSdk->Raise([&] { rewarded->OnAdFailedToLoad.Invoke({"no fill"}); });
    // The failure is recorded in the frame after the event, so IsRewardedAdLoaded must not be
    // asked earlier.
    f.RunFrames(1);
    EXPECT_EQ(f.Count("HandleRewardedFailedToLoad !!!"), 1);
    rewarded->loaded = true;  // the SDK's answer doesn't matter any more
    EXPECT_FALSE(f.Ads().IsRewardedAdLoaded());
    f.tavirSdk->MakeReady({"Rewarded_Android"});
    RewardedCounts counts;
    f.Ads().ShowRewardedAdsCombined(counts.OnSuccess(), counts.OnFail());
    EXPECT_EQ(f.Count("ADS: show tavir ads"), 1);
    EXPECT_EQ(f.Count("ADS: show admob"), 0);
    EXPECT_EQ(rewarded->shows, 0);
    // A queued reload would need a frame or two, so a second is ample to show that none was made.
    f.RunFor(1);
    EXPECT_EQ(f.admobSdk->rewardedAds.size(), 1u) << "no reload after a failed load";
}

}  // namespace

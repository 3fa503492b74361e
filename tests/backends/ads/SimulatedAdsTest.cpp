/*
 * Drives two simulated ad networks on an engine with a fixed 0.02 s step, so that latency and show
 * time become exact frame numbers. A test starts a load or a show, runs frames and compares
 * recorded "event@frame" strings. The networks differ in threading: AdMob events are raised on
 * another thread and queued back into the engine's update, one frame later, while Tavir listener
 * calls must arrive on the main thread. Some tests also find the ad's view in the scene and click
 * or measure it.
 */
#include "backends/ads/SimulatedAds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backends/ads/SimulatedAdmob.h"
#include "backends/ads/SimulatedTavir.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutControllers.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

using simads::Fill;
using simads::SimulatedAdsOptions;
using simads::Viewer;

// Messages are compared whole, wording and quotes included. The bad numbers cover a negative,
// trailing characters, and nan and inf, which common number parsers accept.
TEST(SimulatedAdsOptions, ParsesEveryKeyAndRejectsUnknownKeysAndBadValues) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* error;  // empty: valid
    };
    const Case cases[] = {
        {{}, ""},
        {{{"primary", "nofill"},
          {"secondary", "fill"},
          {"latency", "0.25"},
          {"viewer", "close"},
          {"show-time", "0"}},
         ""},
        {{{"primary", "none"}}, "--ads: primary must be fill or nofill, not 'none'"},
        {{{"secondary", ""}}, "--ads: secondary must be fill or nofill, not ''"},
        {{{"latency", "-1"}}, "--ads: latency must be a number of seconds, 0 or more, not '-1'"},
        {{{"latency", "1s"}}, "--ads: latency must be a number of seconds, 0 or more, not '1s'"},
        {{{"show-time", "nan"}},
         "--ads: show-time must be a number of seconds, 0 or more, not 'nan'"},
        {{{"show-time", "inf"}},
         "--ads: show-time must be a number of seconds, 0 or more, not 'inf'"},
        {{{"viewer", "Watch"}}, "--ads: viewer must be watch, skip or close, not 'Watch'"},
        {{{"fill", "yes"}},
         "--ads: unknown key 'fill' (known: primary, secondary, latency, viewer, show-time)"},
    };
    for (const Case& c : cases) {
        auto parsed = simads::ParseSimulatedAdsOptions(c.pairs);
        EXPECT_EQ(parsed.ok, std::string(c.error).empty()) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
    // The secondary key is left out, so the check below shows its default, Fill. 0.25 is exact in
    // binary, which lets the latency be compared with ==.
    auto parsed = simads::ParseSimulatedAdsOptions(
        {{"primary", "nofill"}, {"latency", "0.25"}, {"viewer", "skip"}, {"show-time", "4"}});
    EXPECT_EQ(parsed.options.primary, Fill::NoFill);
    EXPECT_EQ(parsed.options.secondary, Fill::Fill);
    EXPECT_EQ(parsed.options.latency, 0.25);
    EXPECT_EQ(parsed.options.viewer, Viewer::Skip);
    EXPECT_EQ(parsed.options.showTime, 4);
}

// Both networks get the same fill. At 0.02 s a frame, the 0.5 s latency is 25 frames and the 1 s
// show time is 50; the frame numbers expected further down rest on these two values.
SimulatedAdsOptions Options(Fill fill, Viewer viewer = Viewer::Watch) {
    SimulatedAdsOptions o;
    o.primary = fill;
    o.secondary = fill;
    o.latency = 0.5;
    o.showTime = 1.0;
    o.viewer = viewer;
    return o;
}

// An engine on a 0.02 s step with the simulated primary network in use.
struct PrimaryRun {
    explicit PrimaryRun(SimulatedAdsOptions options)
        : engine(std::make_unique<engine::FixedStepClock>(0.02)),
          sdk(std::make_shared<simads::SimulatedAdmob>(options)) {
        admob::SetSdk(sdk);
    }
    ~PrimaryRun() {
        // This body runs before the members are destroyed, so the scene's objects go while the
        // engine and the SDK still exist. The SDK is set outside this struct, so it has to be
        // unset here or a later test would find it in use.
        engine.GetScene().Clear();
        admob::SetSdk(nullptr);
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame();
    }
    // A handler as app code writes one: it notes where the event came and queues its work.
    std::function<void()> Handler(const std::string& name) {
        // The thread is checked when the event is raised, but the name is pushed only when the
        // queued work runs, so the recorded frame is the one that ran the work. Both lambdas hold
        // this, so the run must outlive them.
        return [this, name] {
            if (std::this_thread::get_id() == mainThread)
                raisedOnMain = true;
            admob::ExecuteInUpdate([this, name] {
                handled.push_back(name + "@" + std::to_string(engine.FrameCount()));
            });
        };
    }

    engine::Engine engine;
    std::shared_ptr<simads::SimulatedAdmob> sdk;
    std::thread::id mainThread = std::this_thread::get_id();
    // Atomic because a handler may run on the SDK's thread while the test reads the flag. Handler
    // fills the list below from queued work instead.
    std::atomic<bool> raisedOnMain{false};
    std::vector<std::string> handled;
    engine::ScopedLogCapture log;
};

// The interstitial is polled and the banner reports by event, which tells two steps apart: the
// load is done at frame 25, but the event, after passing through the other thread and the update
// queue, is handled in frame 26.
TEST(SimulatedAdmob, LoadsAfterTheLatencyAndRaisesOnItsOwnThread) {
    PrimaryRun run(Options(Fill::Fill));
    run.sdk->Initialize("app-x");
    auto banner = run.sdk->CreateBannerView("unit-b", {320, 50}, admob::AdPosition::Bottom);
    banner->OnAdLoaded.Subscribe(run.Handler("loaded"));
    banner->LoadAd({});
    auto interstitial = run.sdk->CreateInterstitialAd("unit-i");
    interstitial->LoadAd({});
    EXPECT_TRUE(run.log->Contains("AdMob (simulated): initialize app-x"));
    EXPECT_TRUE(run.log->Contains("AdMob (simulated): load banner unit-b"));
    EXPECT_TRUE(run.log->Contains("AdMob (simulated): load interstitial unit-i"));

    run.RunFrames(24);  // 0.48 s
    EXPECT_FALSE(interstitial->IsLoaded());
    run.RunFrames(1);  // 0.5 s: due, and the event goes to the SDK's thread
    EXPECT_TRUE(interstitial->IsLoaded());
    EXPECT_TRUE(run.handled.empty());
    run.RunFrames(1);
    EXPECT_EQ(run.handled, std::vector<std::string>{"loaded@26"});
    EXPECT_FALSE(run.raisedOnMain);
}

// The ad is loaded and shown at frame 25, its 1 s is over at frame 75, and the queued handlers run
// in frame 76. Skip and Close look alike here, a close without a reward; with Watch the reward
// must come before the close.
TEST(SimulatedAdmob, ARewardedAdClosesAfterTheShowTimeAsTheViewerSays) {
    struct Case {
        Viewer viewer;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {Viewer::Watch, {"earned@76", "closed@76"}},
        {Viewer::Skip, {"closed@76"}},
        {Viewer::Close, {"closed@76"}},
    };
    for (const Case& c : cases) {
        // A new run for each case starts the frame count at 0 again, so the same @76 holds for all
        // three.
        PrimaryRun run(Options(Fill::Fill, c.viewer));
        auto rewarded = run.sdk->CreateRewardedAd("unit-r");
        auto earned = run.Handler("earned");
        rewarded->OnUserEarnedReward.Subscribe([earned](admob::Reward) { earned(); });
        rewarded->OnAdClosed.Subscribe(run.Handler("closed"));
        rewarded->LoadAd({});
        run.RunFrames(25);
        ASSERT_TRUE(rewarded->IsLoaded());
        rewarded->Show();  // at 0.5 s
        EXPECT_TRUE(run.log->Contains("AdMob (simulated): show rewarded unit-r"));
        EXPECT_FALSE(rewarded->IsLoaded());
        run.RunFrames(50);  // due at 1.5 s
        EXPECT_TRUE(run.handled.empty());
        run.RunFrames(1);
        EXPECT_EQ(run.handled, c.events);
        EXPECT_FALSE(run.raisedOnMain);
    }
}

// The interstitial has no failure handler, so its failure shows only through IsLoaded. The other
// three must be handled in the order they were loaded, all in frame 26.
TEST(SimulatedAdmob, WithoutFillEveryLoadFails) {
    PrimaryRun run(Options(Fill::NoFill));
    auto banner = run.sdk->CreateBannerView("b", {320, 50}, admob::AdPosition::Bottom);
    auto rewarded = run.sdk->CreateRewardedAd("r");
    auto interstitial = run.sdk->CreateInterstitialAd("i");
    auto loader = run.sdk->BuildAdLoader("n", admob::NativeAdType::Unified);
    auto failed = [&](const char* name) {
        auto handler = run.Handler(name);
        return [handler](admob::AdError error) {
            EXPECT_EQ(error.message, "No fill");
            handler();
        };
    };
    banner->OnAdFailedToLoad.Subscribe(failed("banner"));
    rewarded->OnAdFailedToLoad.Subscribe(failed("rewarded"));
    loader->OnAdFailedToLoad.Subscribe(failed("native"));
    // Pushes straight into the list: if this ran, the extra entry would break the comparison
    // below.
    loader->OnUnifiedNativeAdLoaded.Subscribe(
        [&](auto) { run.handled.push_back("native loaded"); });
    banner->LoadAd({});
    rewarded->LoadAd({});
    interstitial->LoadAd({});
    loader->LoadAd({});
    run.RunFrames(30);
    EXPECT_EQ(run.handled, (std::vector<std::string>{"banner@26", "rewarded@26", "native@26"}));
    EXPECT_FALSE(interstitial->IsLoaded());
    EXPECT_FALSE(rewarded->IsLoaded());
}

TEST(SimulatedAdmob, ANativeAdComesFromTheBundledSample) {
    engine::Application::SetAssetsPath(ADDON_BUNDLED_ASSETS);
    PrimaryRun run(Options(Fill::Fill));
    auto loader = run.sdk->BuildAdLoader("unit-n", admob::NativeAdType::Unified);
    std::shared_ptr<admob::UnifiedNativeAd> ad;
    loader->OnUnifiedNativeAdLoaded.Subscribe([&](std::shared_ptr<admob::UnifiedNativeAd> a) {
        // Storing the ad from queued work means the variable is written in the engine's update,
        // not on the raising thread. Capturing the pointer by value keeps the ad alive until then.
        admob::ExecuteInUpdate([&ad, a] { ad = a; });
    });
    loader->LoadAd({});
    run.RunFrames(26);
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->GetHeadlineText(), "Block Builder Deluxe");
    EXPECT_EQ(ad->GetStore(), "Sample Store");
    EXPECT_TRUE(ad->GetBodyText().has_value());
    EXPECT_EQ(ad->GetStarRating(), 4.5);
    EXPECT_EQ(ad->GetCallToActionText(), "Install");

    // A tap on a registered view is the ad's click, whether or not the app made it hittable; an
    // element the SDK hasn't taken stays the app's.
    auto loaded = run.engine.GetScene().LoadFromText(
        R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Cta", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
         "components": [{"type": "TextMeshLabel", "raycastTarget": false}]},
        {"name": "Other", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         "components": [{"type": "Image"}]}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_TRUE(ad->RegisterCallToActionGameObject(*run.engine.GetScene().Find("UI/Cta")));
    // On a screen 1000 px wide the anchors split the two elements at x = 500: 750 falls on Other,
    // 250 on Cta.
    ui::Screen::Set(1000, 1000, 160);
    ui::EventSystem events(run.engine.GetScene());
    // This tap has to come first: once the click on Cta is in the log, the check that it is absent
    // could no longer pass.
    events.Tap({750, 500});
    EXPECT_FALSE(run.log->Contains("AdMob (simulated): click native unit-n (call to action)"));
    events.Tap({250, 500});
    EXPECT_TRUE(run.log->Contains("AdMob (simulated): click native unit-n (call to action)"));
}

// The one root object whose name starts with `prefix`, or null.
engine::GameObject* View(engine::Engine& engine, const std::string& prefix) {
    engine::GameObject* found = nullptr;
    for (auto& root : engine.GetScene().Roots()) {
        // Searching backwards from position 0 matches only at the very start of the name. A root
        // marked for destruction can still be in the list, so it is passed over and counts as
        // gone.
        if (root->Name().rfind(prefix, 0) == 0 && !root->IsDestroyPending())
            found = root.get();
    }
    return found;
}

std::string Status(engine::GameObject& view) {
    return view.FindChild("Status")->GetComponent<ui::TextMeshLabel>()->GetText();
}

// The show starts at frame 25, the click comes after frame 36 and the queued close handler runs in
// frame 37, well before the show time would end at frame 75.
TEST(SimulatedAdmob, AShownAdCoversTheScreenCountsDownAndClosesEarlyWithoutItsReward) {
    PrimaryRun run(Options(Fill::Fill));
    auto rewarded = run.sdk->CreateRewardedAd("unit-r");
    auto earned = run.Handler("earned");
    rewarded->OnUserEarnedReward.Subscribe([earned](admob::Reward) { earned(); });
    rewarded->OnAdClosed.Subscribe(run.Handler("closed"));
    rewarded->LoadAd({});
    run.RunFrames(25);
    rewarded->Show();
    engine::GameObject* view = View(run.engine, "SimulatedAd");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FindChild("Detail")->GetComponent<ui::TextMeshLabel>()->GetText(),
              "AdMob rewarded ad unit-r");
    // Nothing of the app shows through.
    engine::GameObject* backdrop = view->FindChild("Backdrop");
    EXPECT_EQ(backdrop->GetComponent<ui::Image>()->GetColor().a, 1);
    EXPECT_EQ(ui::Layout::Place(*backdrop).rect.Size(),
              ui::Layout::Place(*view).rootCanvas->RootRect().Size());
    run.RunFrames(1);
    EXPECT_EQ(Status(*view), "Reward in 1 s");
    run.RunFrames(10);
    view->FindChild("Close")->GetComponent<ui::Button>()->Click();
    run.RunFrames(2);
    EXPECT_EQ(run.handled, std::vector<std::string>{"closed@37"});
    EXPECT_EQ(View(run.engine, "SimulatedAd"), nullptr);
    // Runs on to frame 98, past frame 75 where the show would have ended by itself; a timer still
    // running would add a second close or a reward.
    run.RunFrames(60);
    EXPECT_EQ(run.handled.size(), 1u) << "the show ends once";
}

TEST(SimulatedAdmob, ALoadedBannerShowsAtTheBottomUntilDestroyed) {
    PrimaryRun run(Options(Fill::Fill));
    auto banner = run.sdk->CreateBannerView("unit-b", {320, 50}, admob::AdPosition::Bottom);
    banner->LoadAd({});
    // Starting the load puts nothing on the screen. The view appears once the load completes at
    // frame 25, with no separate show call.
    EXPECT_EQ(View(run.engine, "SimulatedBanner"), nullptr);
    run.RunFrames(25);
    ASSERT_NE(View(run.engine, "SimulatedBanner"), nullptr);
    // The app's content learns how much of the screen's bottom it covers: 50 dp, at the bottom
    // of the safe area.
    ui::Screen::Set(1080, 1920, 320);
    ui::Screen::SetSafeArea({0, 40, 1080, 1880});
    ui::LayoutController::ApplyAll();
    // At 320 dpi a dp is 2 px, so the 50 dp banner takes 100 px, on top of the 40 px below the
    // safe area.
    EXPECT_FLOAT_EQ(ui::BottomBar::CoveredHeight(), 40 + 100);
    // The safe area is static state and would otherwise carry over into later tests.
    ui::Screen::ResetSafeArea();
    banner->Destroy();
    run.RunFrames(1);
    EXPECT_EQ(View(run.engine, "SimulatedBanner"), nullptr);
    EXPECT_EQ(ui::BottomBar::CoveredHeight(), 0);
}

struct RecordingListener final : tavir::Listener {
    explicit RecordingListener(engine::Engine& e) : engine(e) {}
    void OnAdsReady(const std::string& p) override { Note("ready " + p); }
    void OnAdsError(const std::string& m) override { Note("error " + m); }
    void OnAdsStart(const std::string& p) override { Note("start " + p); }
    void OnAdsFinish(const std::string& p, tavir::ShowResult r) override {
        // Indexed by the numeric value of ShowResult, so the order must follow the enum's, and a
        // value added there needs a name here.
        const char* names[] = {"failed", "skipped", "finished"};
        Note("finish " + p + " " + names[static_cast<int>(r)]);
    }
    void Note(const std::string& what) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        got.push_back(what + "@" + std::to_string(engine.FrameCount()));
    }
    engine::Engine& engine;
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> got;
};

struct SecondaryRun {
    explicit SecondaryRun(SimulatedAdsOptions options)
        : engine(std::make_unique<engine::FixedStepClock>(0.02)), sdk(options), listener(engine) {
        sdk.AddListener(listener);
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame();
    }
    // Declared before the listener, which holds a reference to it; members are destroyed in
    // reverse order.
    engine::Engine engine;
    simads::SimulatedTavir sdk;
    RecordingListener listener;
    engine::ScopedLogCapture log;
};

// Two latencies follow each other: initialization is done at frame 25, and only then do the loads
// start, to finish at frame 50. The interstitial reports before the rewarded placement.
TEST(SimulatedTavir, InitializesThenLoadsItsPlacementsEachAfterTheLatency) {
    SecondaryRun run(Options(Fill::Fill));
    run.sdk.Initialize("1234567", true);
    EXPECT_TRUE(run.log->Contains("TavirAds (simulated): initialize 1234567 (test mode)"));
    run.RunFrames(24);
    EXPECT_FALSE(run.sdk.IsInitialized());
    run.RunFrames(1);
    EXPECT_TRUE(run.sdk.IsInitialized());
    EXPECT_FALSE(run.sdk.IsReady());
    EXPECT_TRUE(run.log->Contains("TavirAds (simulated): load Rewarded_Android"));
    run.RunFrames(25);
    EXPECT_TRUE(run.sdk.IsReady());
    EXPECT_TRUE(run.sdk.IsReady("Rewarded_Android"));
    EXPECT_FALSE(run.sdk.IsReady("Banner_Android"));
    EXPECT_EQ(run.listener.got, (std::vector<std::string>{"ready Interstitial_Android@50",
                                                          "ready Rewarded_Android@50"}));
}

// After a show at frame 50 the start is reported in frame 51 and the finish in frame 100, counted
// from the Show call. Close depends on the placement: skipped for the rewarded one, finished for
// the interstitial.
TEST(SimulatedTavir, AShowFinishesAfterTheShowTimeAsTheViewerSaysAndReloads) {
    struct Case {
        Viewer viewer;
        const char* placement;
        const char* result;
    };
    const Case cases[] = {
        {Viewer::Watch, "Rewarded_Android", "finished"},
        {Viewer::Watch, "Interstitial_Android", "finished"},
        {Viewer::Skip, "Rewarded_Android", "skipped"},
        {Viewer::Skip, "Interstitial_Android", "skipped"},
        {Viewer::Close, "Rewarded_Android", "skipped"},
        {Viewer::Close, "Interstitial_Android", "finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        SecondaryRun run(Options(Fill::Fill, c.viewer));
        run.sdk.Initialize("1234567", false);
        run.RunFrames(50);
        run.listener.got.clear();
        run.sdk.Show(c.placement);
        EXPECT_TRUE(run.log->Contains(std::string("TavirAds (simulated): show ") + c.placement));
        EXPECT_FALSE(run.sdk.IsReady(c.placement));
        run.RunFrames(50);
        std::string p = c.placement;
        EXPECT_EQ(run.listener.got,
                  (std::vector<std::string>{"start " + p + "@51",
                                            "finish " + p + " " + c.result + "@100"}));
        // The reload starts when the show ends, so the placement is ready again at frame 100 + 25
        // = 125.
        run.RunFrames(25);
        EXPECT_TRUE(run.sdk.IsReady(c.placement));
    }
}

// The click reports at once, so the finish carries frame 55, the last one run. The reload counts
// from there: 55 + 25 = 80. Running on to frame 115 passes frame 100, where an untouched show
// would have ended, and no second finish may appear.
TEST(SimulatedTavir, ClosingTheAdOnScreenSkipsIt) {
    SecondaryRun run(Options(Fill::Fill));
    run.sdk.Initialize("1234567", false);
    run.RunFrames(50);
    run.listener.got.clear();
    run.sdk.Show("Interstitial_Android");
    engine::GameObject* view = View(run.engine, "SimulatedAd");
    ASSERT_NE(view, nullptr);
    run.RunFrames(5);
    view->FindChild("Close")->GetComponent<ui::Button>()->Click();
    run.RunFrames(60);
    EXPECT_EQ(run.listener.got, (std::vector<std::string>{"start Interstitial_Android@51",
                                                          "finish Interstitial_Android skipped@55",
                                                          "ready Interstitial_Android@80"}));
    EXPECT_EQ(View(run.engine, "SimulatedAd"), nullptr);
}

// Initialization succeeds without fill; only the loads fail. Placement errors go to the listener,
// while the banner's failure goes to the callbacks given to LoadBanner and must not reach the
// listener.
TEST(SimulatedTavir, WithoutFillNothingIsReadyAndTheBannerFails) {
    SecondaryRun run(Options(Fill::NoFill));
    run.sdk.Initialize("1234567", false);
    std::vector<std::string> banner;
    run.sdk.LoadBanner("Banner_Android",
                       {[&] { banner.push_back("loaded"); },
                        [&](const std::string& m) { banner.push_back("error " + m); }});
    run.RunFrames(60);
    EXPECT_TRUE(run.sdk.IsInitialized());
    EXPECT_FALSE(run.sdk.IsReady("Rewarded_Android"));
    EXPECT_EQ(run.listener.got,
              (std::vector<std::string>{"error No fill for Interstitial_Android@50",
                                        "error No fill for Rewarded_Android@50"}));
    EXPECT_EQ(banner, std::vector<std::string>{"error No fill"});
    run.listener.got.clear();
    // Showing a placement that isn't ready still gives a finish event in the next frame, with the
    // result failed and no start before it.
    run.sdk.Show("Rewarded_Android");
    run.RunFrames(1);
    EXPECT_EQ(run.listener.got, std::vector<std::string>{"finish Rewarded_Android failed@61"});
}

// Initialize isn't called here: the banner loads on its own latency, and its events come through
// the callbacks passed with each call.
TEST(SimulatedTavir, ABannerLoadsAfterTheLatencyAndShows) {
    SecondaryRun run(Options(Fill::Fill));
    std::vector<std::string> banner;
    run.sdk.LoadBanner("Banner_Android",
                       {[&] { banner.push_back("loaded"); },
                        [&](const std::string& m) { banner.push_back("error " + m); }});
    EXPECT_TRUE(run.log->Contains("TavirAds (simulated): load banner Banner_Android"));
    run.RunFrames(25);
    EXPECT_EQ(banner, std::vector<std::string>{"loaded"});
    run.sdk.ShowBanner("Banner_Android", {[&] { banner.push_back("shown"); }, nullptr});
    EXPECT_TRUE(run.log->Contains("TavirAds (simulated): show banner Banner_Android"));
    run.RunFrames(1);
    EXPECT_EQ(banner, (std::vector<std::string>{"loaded", "shown"}));
}

}  // namespace

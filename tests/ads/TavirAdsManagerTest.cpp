/*
 * Checks the manager of the secondary ad SDK against a fake that records calls and sends
 * notifications on request. A typical test loads a scene, runs one frame so that the manager
 * starts the SDK and registers its listener, then sets the fake's readiness by hand and calls the
 * manager through its static Instance. Results come back through the fake's notifications and are
 * compared with the callbacks received, the calls recorded and the lines logged.
 */
#include "ads/TavirAdsManager.h"

#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"

namespace {

using adtest::AdsFixture;

// A single manager with nothing but the Android identifier, for the tests in which the start-up
// settings play no part.
const char* kTavirScene = R"({"objects": [
  {"name": "Tavir", "components": [{"type": "TavirAdsManager", "androidAdsID": "1234567"}]}]})";

// Collects what a show reports, in order, so a test can see a missing or repeated call as well as
// a wrong result.
struct Results {
    std::vector<tavir::ShowResult> got;
    TavirAdsManager::ShowCallback Callback() {
        // The callback captures this object's address, so the Results must outlive every
        // notification that can still reach it.
        return [this](tavir::ShowResult r) { got.push_back(r); };
    }
};

// Both platforms must start with the Android identifier, though the scene also holds an iOS one.
// Desktop differs in one logged line about the platform.
TEST(TavirAdsManager, StartsTheSdkWithTheGameIdentifierAndListens) {
    for (auto platform : {engine::PlatformKind::Android, engine::PlatformKind::Desktop}) {
        SCOPED_TRACE(platform == engine::PlatformKind::Android ? "android" : "desktop");
        // Set before the scene is loaded, so the manager sees the platform from its first call on.
        engine::Application::SetPlatform(platform);
        AdsFixture f;
        f.Load(R"({"objects": [{"name": "Tavir", "components": [
            {"type": "TavirAdsManager", "androidAdsID": "1234567", "iOSAdsID": "7654321", "isTestMode": true}]}]})");
        EXPECT_TRUE(f.tavirSdk->inits.empty()) << "it starts when the scene starts";
        f.RunFrames(1);
        ASSERT_EQ(f.tavirSdk->inits.size(), 1u);
        EXPECT_EQ(f.tavirSdk->inits[0].gameId, "1234567");
        EXPECT_TRUE(f.tavirSdk->inits[0].testMode);
        EXPECT_EQ(f.tavirSdk->listeners.size(), 1u);
        EXPECT_EQ(f.Count("ADS->: Current platform neither Android, nor iOS"),
                  platform == engine::PlatformKind::Android ? 0 : 1);

        // The notification changes nothing in the fake: initialized stays false and the ready map
        // stays empty. The answer can therefore turn true just through the listener, not through a
        // query to the SDK.
        EXPECT_FALSE(TavirAdsManager::Instance()->IsAdsReady());
        f.tavirSdk->NotifyReady("Rewarded_Android");
        EXPECT_TRUE(TavirAdsManager::Instance()->IsAdsReady());
    }
    // The platform is set through a static function and outlasts the fixture, so the tests that
    // follow are left on Desktop whatever the order of the loop.
    engine::Application::SetPlatform(engine::PlatformKind::Desktop);
}

// The first manager keeps the static Instance. The second logs a warning at load time but lives
// on, which is why the SDK gets two initializations and two listeners after the frame.
TEST(TavirAdsManager, ASecondManagerWarnsStaysUnregisteredAndStillStarts) {
    AdsFixture f;
    f.Load(R"({"objects": [
        {"name": "First", "components": [{"type": "TavirAdsManager"}]},
        {"name": "Second", "components": [{"type": "TavirAdsManager"}]}]})");
    auto* first = f.engine.GetScene().Find("First")->GetComponent<TavirAdsManager>();
    EXPECT_EQ(TavirAdsManager::Instance(), first);
    EXPECT_EQ(f.Count("Multiple Ads Manager manager found, please use only one."), 1);
    EXPECT_EQ(f.First("Multiple Ads Manager").level, engine::LogLevel::Warning);
    f.RunFrames(1);
    EXPECT_NE(f.engine.GetScene().Find("Second"), nullptr) << "not destroyed";
    EXPECT_EQ(f.tavirSdk->inits.size(), 2u);
    EXPECT_EQ(f.tavirSdk->listeners.size(), 2u);
    EXPECT_EQ(TavirAdsManager::Instance(), first);
}

// The last value in the line follows Rewarded_Android and the two before it follow
// Interstitial_Android, whichever placement was asked about. The answer itself needs both
// initialization and the asked placement: in the second row Rewarded_Android is ready, yet the
// answer is false because the SDK is not initialized.
TEST(TavirAdsManager, TheDiagnosticLineReportsEveryReadinessWhateverWasAsked) {
    struct Case {
        bool initialized;
        std::vector<const char*> ready;
        const char* asked;
        bool answer;
        const char* line;
    };
    const Case cases[] = {
        {false,
         {},
         "Interstitial_Android",
         false,
         "IsVideoAdReady! Initialized -> False Is Ready v -> False Is Ready v -> False Is Ready "
         "rev v -> False"},
        {false,
         {"Rewarded_Android"},
         "Rewarded_Android",
         false,
         "IsVideoAdReady! Initialized -> False Is Ready v -> False Is Ready v -> False Is Ready "
         "rev v -> True"},
        {true,
         {"Interstitial_Android"},
         "Rewarded_Android",
         false,
         "IsVideoAdReady! Initialized -> True Is Ready v -> True Is Ready v -> True Is Ready rev v "
         "-> False"},
        {true,
         {"Interstitial_Android", "Rewarded_Android"},
         "Interstitial_Android",
         true,
         "IsVideoAdReady! Initialized -> True Is Ready v -> True Is Ready v -> True Is Ready rev v "
         "-> True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AdsFixture f;
        f.Load(kTavirScene);
        f.RunFrames(1);
        // Set by hand after the start frame, because the fake's Initialize records the call
        // without changing this flag.
        f.tavirSdk->initialized = c.initialized;
        for (const char* p : c.ready)
            f.tavirSdk->ready[p] = true;
        EXPECT_EQ(TavirAdsManager::Instance()->IsVideoAdReady(c.asked), c.answer);
        EXPECT_EQ(f.Texts().back(), c.line);
    }
}

// Runs one show for each possible result. The callback must stay silent until the SDK reports the
// finish, and must then be called once.
TEST(TavirAdsManager, AShowEndsOnceWithTheResultOfTheFinishNotification) {
    for (auto result :
         {tavir::ShowResult::Failed, tavir::ShowResult::Skipped, tavir::ShowResult::Finished}) {
        AdsFixture f;
        f.Load(kTavirScene);
        f.RunFrames(1);
        f.tavirSdk->MakeReady({"Rewarded_Android"});
        Results results;
        TavirAdsManager::Instance()->ShowAd("Rewarded_Android", results.Callback());
        // One line shows that ShowAd goes through the readiness check a single time.
        EXPECT_EQ(f.CountStartingWith("IsVideoAdReady! Initialized -> "), 1);
        EXPECT_EQ(f.tavirSdk->shows, std::vector<std::string>{"Rewarded_Android"});
        EXPECT_TRUE(results.got.empty());
        // The placement name in the notification does not matter: the result goes to whichever
        // callback is pending.
        f.tavirSdk->Finish("any placement", result);
        // A second finish finds no pending callback. Its result differs from the first in two of
        // the three rounds, and a repeated call would also lengthen the list.
        f.tavirSdk->Finish("Rewarded_Android", tavir::ShowResult::Finished);
        EXPECT_EQ(results.got, std::vector<tavir::ShowResult>{result});
    }
}

// The caller must get an answer even when no ad can be shown, so the callback is called within
// ShowAd with Finished and the SDK's Show is not reached.
TEST(TavirAdsManager, APlacementThatIsNotReadyAnswersFinishedAtOnce) {
    AdsFixture f;
    f.Load(kTavirScene);
    f.RunFrames(1);
    f.tavirSdk->MakeReady({"Interstitial_Android"});
    Results results;
    TavirAdsManager::Instance()->ShowAd("Rewarded_Android", results.Callback());
    EXPECT_EQ(results.got, std::vector<tavir::ShowResult>{tavir::ShowResult::Finished});
    EXPECT_EQ(f.Texts().back(),
              "IsVideoAdReady! Initialized -> True Is Ready v -> True Is Ready v -> True Is Ready "
              "rev v -> False");
    EXPECT_TRUE(f.tavirSdk->shows.empty());
    // The callback was used up at once and must not be left pending, or this later notification
    // would call it again.
    f.tavirSdk->Finish("Rewarded_Android", tavir::ShowResult::Failed);
    EXPECT_EQ(results.got.size(), 1u);
}

// The manager holds one pending callback, not one for each placement. The finish of the first
// placement therefore goes to the second caller, and the first is never answered.
TEST(TavirAdsManager, ASecondShowReplacesThePendingCallback) {
    AdsFixture f;
    f.Load(kTavirScene);
    f.RunFrames(1);
    f.tavirSdk->MakeReady({"Interstitial_Android", "Rewarded_Android"});
    Results first;
    Results second;
    TavirAdsManager::Instance()->ShowAd("Interstitial_Android", first.Callback());
    TavirAdsManager::Instance()->ShowAd("Rewarded_Android", second.Callback());
    f.tavirSdk->Finish("Interstitial_Android", tavir::ShowResult::Skipped);
    EXPECT_TRUE(first.got.empty());
    EXPECT_EQ(second.got, std::vector<tavir::ShowResult>{tavir::ShowResult::Skipped});
}

// Loading and showing are separate steps: ShowBanner positions the banner and starts the load, and
// the banner is shown when the load callback comes. The two rounds end the same load in success
// and in failure.
TEST(TavirAdsManager, TheBannerLoadsAtTheBottomCentreAndShowsOrReportsItsFailure) {
    for (bool loads : {true, false}) {
        AdsFixture f;
        f.Load(kTavirScene);
        f.RunFrames(1);
        TavirAdsManager::Instance()->ShowBanner();
        EXPECT_EQ(f.Texts().back(), "SHOW BANNER TAVIR");
        EXPECT_EQ(f.tavirSdk->bannerPositions,
                  std::vector<tavir::BannerPosition>{tavir::BannerPosition::BottomCenter});
        EXPECT_EQ(f.tavirSdk->bannerLoads, std::vector<std::string>{"Banner_Android"});
        EXPECT_TRUE(f.tavirSdk->bannerShows.empty());
        if (loads) {
            // The fake kept the manager's load options, so calling this function plays the SDK's
            // answer.
            f.tavirSdk->pendingBannerLoad.loadCallback();
            EXPECT_EQ(f.tavirSdk->bannerShows, std::vector<std::string>{"Banner_Android"});
        } else {
            f.tavirSdk->pendingBannerLoad.errorCallback("no fill");
            EXPECT_TRUE(f.tavirSdk->bannerShows.empty());
            EXPECT_EQ(f.Texts().back(), "->>>> OnLoadBannerFail reason : no fill");
            EXPECT_EQ(f.Lines().back().level, engine::LogLevel::Warning);
        }
    }
}

// The fake holds raw pointers to its listeners, so a manager that stayed registered would be
// called after its end. The frame after Destroy gives the removal time to happen, and Instance
// must be null again as well.
TEST(TavirAdsManager, ADestroyedManagerLeavesTheSdksListeners) {
    AdsFixture f;
    f.Load(kTavirScene);
    f.RunFrames(1);
    ASSERT_EQ(f.tavirSdk->listeners.size(), 1u);
    f.engine.GetScene().Destroy(*f.engine.GetScene().Find("Tavir"));
    f.RunFrames(1);
    EXPECT_TRUE(f.tavirSdk->listeners.empty());
    EXPECT_EQ(TavirAdsManager::Instance(), nullptr);
}

}  // namespace

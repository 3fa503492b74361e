/*
 * Follows the ad offer from its Yes and No buttons to the install, using fake ad SDKs and a real
 * file copy between temporary folders. Yes tries to show a rewarded ad; the ad's outcome, or the
 * lack of an ad, then leads to the install in the mode given to ShowWatchAdPopup. The tests read
 * the path taken from the log lines and the result from the copied file. The folders and web layer
 * must be in place before the scene is built, and the scene must go before the fake SDKs do.
 */
#include "core/WatchAdPopup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ads/AdsManager.h"
#include "ads/fakes/FakeAdmob.h"
#include "ads/fakes/FakeTavir.h"
#include "backends/curl/CurlTransport.h"
#include "core/ConnectionHandlers.h"
#include "core/CoreTestSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/web/WebRequest.h"
#include "screens/ScreensTestSupport.h"

namespace {

// An asset folder with the add-on, a data folder, and the web layer for reading assets.
class InstallPlaces {
public:
    InstallPlaces() {
        // The process id and the counter give every instance its own folder, in one run as well as
        // in parallel ones.
        root = std::filesystem::temp_directory_path() /
               ("addon-watchad-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(s_counter++));
        std::filesystem::create_directories(root / "assets/addons");
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // anything reads them.
        std::ofstream(root / "assets/addons/test.mcaddon") << "add-on bytes";
        std::filesystem::create_directories(root / "data");
        engine::Application::SetAssetsPath((root / "assets").string());
        engine::Application::SetPersistentDataPath((root / "data").string());
        web::CurlTransport::GlobalInit();
        web::SetTransport(std::make_shared<web::CurlTransport>());
    }
    ~InstallPlaces() {
        web::SetTransport(nullptr);
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // The tests take this copy as the sign that the install has run.
    bool Copied() const { return std::filesystem::exists(root / "data/addons/test.mcaddon"); }

    std::filesystem::path root;
    static inline int s_counter = 0;
};

class WatchAdTest : public ::testing::Test {
protected:
    // The members are already built here, so the folders, the fakes and the scene text exist. The
    // screens are made in the body because the SDKs have to be set first.
    WatchAdTest() {
        admob::SetSdk(admobSdk);
        tavir::SetSdk(tavirSdk);
        screens = std::make_unique<screenstest::ScreensFixture>(scene.c_str());
    }
    ~WatchAdTest() override {
        // The scene is destroyed while the SDKs are still set, and only then are they withdrawn.
        screens.reset();
        admob::SetSdk(nullptr);
        tavir::SetSdk(nullptr);
    }
    void SetUp() override {
        ASSERT_EQ(screens->loadError, "");
        screens->RunFor(1.1);  // the ads manager's start-up step has made the rewarded ad
        ASSERT_EQ(admobSdk->rewardedAds.size(), 1u);
        auto* handlers = screens->core->ConnectionHandlers();
        // Stands in for the install tap, which would leave the path and the save name in the
        // handlers.
        handlers->OpenModPath = "test.mcaddon";
        handlers->OpenModFileName = "Test Save";
        // Drops the start-up lines, so the tests see only what the offer causes.
        log->Clear();
    }
    WatchAdPopup& Popup() { return *screens->Object("UI/WatchAd").GetComponent<WatchAdPopup>(); }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (auto& line : log->Lines())
            texts.push_back(line.text);
        return texts;
    }
    // Lines of the offer itself, without the ads' and installer's own.
    std::vector<std::string> OfferLines() {
        std::vector<std::string> lines;
        for (auto& text : Texts()) {
            if (text == "ON SUCCESS REV" || text == "ON FAIL REV" || text == "SRAC" ||
                text.rfind("AMFA -> ", 0) == 0)
                lines.push_back(text);
        }
        return lines;
    }
    // Needs a loaded rewarded ad and a Yes click just before. The show comes in the next frame,
    // and the raised events are handled in the one after. The reward has to come before the close,
    // since a close without it counts as a failure.
    void WatchAdmobAdToItsEnd() {
        auto rewarded = admobSdk->rewardedAds.back();
        screens->RunFrames(1);  // the show
        ASSERT_EQ(rewarded->shows, 1);
        admobSdk->Raise([&] {
            rewarded->OnUserEarnedReward.Invoke({});
            rewarded->OnAdClosed.Invoke();
        });
        screens->RunFrames(1);
    }

    InstallPlaces places;
    std::shared_ptr<adtest::FakeAdmob> admobSdk = std::make_shared<adtest::FakeAdmob>();
    std::shared_ptr<adtest::FakeTavir> tavirSdk = std::make_shared<adtest::FakeTavir>();
    std::string scene = coretest::ScreensSceneWithAds();
    std::unique_ptr<screenstest::ScreensFixture> screens;
    engine::ScopedLogCapture log;
};

TEST_F(WatchAdTest, YesInAutomaticModeWithoutAnAdInstallsAtOnceThenCloses) {
    screens->windows->ShowWatchAdPopup(true);
    screens->RunFor(1);
    int clicksBefore = screens->Plays();
    Popup().OnYesButtonClick();
    // No ad is loaded, so the click itself takes the failure path, with no frame in between.
    EXPECT_EQ(OfferLines(), std::vector<std::string>{"ON FAIL REV"});
    EXPECT_TRUE(places.Copied()) << "copied and opened inside the click";
    EXPECT_EQ(screens->Plays() - clicksBefore, 2);
    EXPECT_TRUE(screens->IsHidden("UI/WatchAd"));
    auto texts = Texts();
    auto notReady = std::find(texts.begin(), texts.end(), "ADS: any ads not ready");
    auto failed = std::find(texts.begin(), texts.end(), "ON FAIL REV");
    // If the "not ready" line were missing, find would return the end and this comparison would
    // fail too.
    EXPECT_LT(notReady, failed);
}

TEST_F(WatchAdTest, YesInManualModeWithAWatchedAdAppliesHalfASecondLater) {
    admobSdk->rewardedAds.back()->loaded = true;
    screens->windows->ShowWatchAdPopup(false);
    screens->RunFor(1);
    Popup().OnYesButtonClick();
    EXPECT_TRUE(screens->IsHidden("UI/WatchAd")) << "hidden while the ad plays";
    EXPECT_TRUE(OfferLines().empty());
    WatchAdmobAdToItsEnd();
    EXPECT_EQ(OfferLines(), (std::vector<std::string>{"ON SUCCESS REV", "SRAC"}));
    EXPECT_TRUE(screens->IsShown("UI/Saving"));
    // Automatic mode would have copied the file by now; here the apply is still pending behind the
    // saving screen.
    EXPECT_FALSE(places.Copied());

    // The save-file name is read when the apply runs, not when the ad ended.
    screens->core->ConnectionHandlers()->OpenModFileName = "Renamed Save";
    // At 0.45 seconds there are still two lines; the next 0.05 seconds reach the half second, and
    // the third line appears with the new name.
    screens->RunFor(0.45);
    EXPECT_EQ(OfferLines().size(), 2u);
    screens->RunFor(0.05);
    EXPECT_EQ(OfferLines(), (std::vector<std::string>{"ON SUCCESS REV", "SRAC",
                                                      "AMFA -> test.mcaddon Renamed Save"}));
    EXPECT_TRUE(places.Copied());
}

// Whatever the ad's outcome, the install goes on.
TEST_F(WatchAdTest, YesInstallsAfterASkippedFailedOrEarlyClosedAd) {
    struct Case {
        const char* name;
        std::function<void(adtest::FakeTavir&)> end;
        const char* first;
    };
    const Case cases[] = {
        {"secondary skipped",
         [](adtest::FakeTavir& sdk) { sdk.Finish("Rewarded_Android", tavir::ShowResult::Skipped); },
         "ON FAIL REV"},
        {"secondary failed",
         [](adtest::FakeTavir& sdk) { sdk.Finish("Rewarded_Android", tavir::ShowResult::Failed); },
         "ON FAIL REV"},
        {"secondary finished",
         [](adtest::FakeTavir& sdk) {
             sdk.Finish("Rewarded_Android", tavir::ShowResult::Finished);
         },
         "ON SUCCESS REV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->Clear();
        // Removes the previous pass's copy, so that Copied() speaks for this pass alone.
        std::filesystem::remove_all(places.root / "data/addons");
        // The Admob ad is not loaded in this test, so the show goes to the secondary SDK.
        tavirSdk->MakeReady({"Rewarded_Android"});
        screens->windows->ShowWatchAdPopup(true);
        screens->RunFor(1);
        Popup().OnYesButtonClick();
        EXPECT_FALSE(places.Copied());
        // The outcome takes effect inside this call: the checks below run without a frame, unlike
        // those after an Admob event.
        c.end(*tavirSdk);
        EXPECT_EQ(OfferLines(), std::vector<std::string>{c.first});
        EXPECT_TRUE(places.Copied());
    }
}

TEST_F(WatchAdTest, AnAdmobAdClosedBeforeItsRewardStillInstalls) {
    auto rewarded = admobSdk->rewardedAds.back();
    rewarded->loaded = true;
    screens->windows->ShowWatchAdPopup(true);
    screens->RunFor(1);
    Popup().OnYesButtonClick();
    screens->RunFrames(1);
    // Only the close is raised, with no reward before it, so the failure path must run and still
    // install.
    admobSdk->Raise([&] { rewarded->OnAdClosed.Invoke(); });
    screens->RunFrames(1);
    EXPECT_EQ(OfferLines(), std::vector<std::string>{"ON FAIL REV"});
    EXPECT_TRUE(places.Copied());
}

TEST_F(WatchAdTest, NoClosesWithOneClickAndInstallsNothing) {
    screens->windows->ShowWatchAdPopup(false);
    screens->RunFor(1);
    int clicksBefore = screens->Plays();
    Popup().OnNoButtonClick();
    screens->RunFor(1);
    EXPECT_EQ(screens->Plays() - clicksBefore, 1);
    EXPECT_TRUE(screens->IsHidden("UI/WatchAd"));
    // The whole log must be empty, not just the offer's own lines, so neither an ad attempt nor an
    // installer message slipped in.
    EXPECT_TRUE(log->Lines().empty());
    EXPECT_FALSE(places.Copied());
}

}  // namespace

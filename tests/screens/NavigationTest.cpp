// The app's own scene driven as a user drives it: taps through the real hit test, the back
// action, a probe host that answers or not, both ad networks simulated without fill. After each
// step the test asks which screens a tap can reach, not which flags are set.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/ads/SimulatedAds.h"
#include "core/Core.h"
#include "install/InstallTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/UiRuntime.h"
#include "platform/web/LoopbackServer.h"
#include "screens/WindowsManager.h"
#include "support/AppScene.h"
#include "support/AppScreen.h"
#include "support/Frames.h"

namespace {

class AppRun {
public:
    AppRun() : server([](webtest::Exchange& e) { e.Reply(e.Target() == "/" ? 200 : 404, "ok"); }) {
        m_width = ui::Screen::Width();
        m_height = ui::Screen::Height();
        m_dpi = ui::Screen::Dpi();
        m_sink = engine::Log::AddSink(log);
        engine::Application::SetPlatform(engine::PlatformKind::Desktop);
        engine::Application::SetUrlOpener(nullptr);
        engine::Application::ResetQuit();
    }
    ~AppRun() {
        frontend.reset();
        app.Scene().Clear();
        ads.reset();
        engine::Log::RemoveSink(m_sink);
        engine::Application::ResetQuit();
        localization::Localization::Clear();
        ui::Screen::Set(m_width, m_height, m_dpi);
        ui::Screen::ResetSafeArea();
    }

    // Starts the app on its scene; `online` gives the probe a host that answers. The primary
    // network fills when asked; its ads stay up until closed.
    void Start(bool online, simads::Fill primary = simads::Fill::NoFill) {
        simads::SimulatedAdsOptions adOptions;
        adOptions.primary = primary;
        adOptions.secondary = simads::Fill::NoFill;
        adOptions.latency = 0.1;
        adOptions.showTime = 600;
        ads = std::make_unique<simads::SimulatedAdNetworks>(adOptions);
        ui::FrontendOptions options = testsupport::AppScreenOptions();
        options.language = "English";
        options.prefs = &engine::Application::Prefs();
        std::string error;
        frontend = ui::Frontend::Create(app.engine, options, error);
        ASSERT_TRUE(frontend) << error;
        const std::string host = online ? server.Host() : closedPort.Host();
        // The first ad step waits for no ad that will never come: short, as the scene allows.
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", host},
                                  {"", "AdmobKeysLoader", "configUrl", server.Url("/keys.json")},
                                  {"", "AdsManager", "popupDelay", "0.5"}});
        auto loaded = app.Scene().LoadFromFile(ADDON_BUNDLED_ASSETS "/scene.json");
        ASSERT_TRUE(loaded.ok) << loaded.error;
        ASSERT_TRUE(RunFor(0.5));
        ASSERT_TRUE(TakesInput("@WindowsManager.privacyPolicyScreen"));
    }

    // Accepts the policy and waits out the first ad step.
    void ToMainMenu() {
        ASSERT_TRUE(Tap("@PrivacyPolicyScreen.okBtn"));
        ASSERT_TRUE(RunFor(3));
        ASSERT_EQ(TakingInput(), std::vector<std::string>{"mainMenuScreen"});
    }

    // False once work on other threads outlived the wait: the frame did not run.
    [[nodiscard]] bool Frame() { return testsupport::RunSettledFrame(app.engine); }
    [[nodiscard]] bool RunFor(double seconds) {
        return testsupport::RunSettledFrames(app.engine, static_cast<int>(seconds / 0.02 + 0.5));
    }

    engine::GameObject* Ref(const std::string& path) {
        return testsupport::SceneRef(app.Scene(), path);
    }
    engine::GameObject* Group(const std::string& field) { return Ref("@WindowsManager." + field); }
    ui::EventSystem& Events() { return frontend->Ui().Events(); }
    ui::Vec2 Centre(const std::string& path) {
        ui::Vec2 point;
        EXPECT_TRUE(ui::Layout::ScreenCenter(*Ref(path), point)) << path;
        return point;
    }
    // A tap where the object is now, as a person aims; false when the press was dropped.
    bool Tap(const std::string& path) { return Events().Tap(Centre(path)); }
    bool TakesInput(const std::string& path) { return Events().TakesInput(*Ref(path)); }

    // The groups a tap can reach now.
    std::vector<std::string> TakingInput() {
        std::vector<std::string> found;
        for (const char* field : testsupport::kScreenGroups) {
            if (Events().TakesInput(*Group(field)))
                found.emplace_back(field);
        }
        return found;
    }
    // A group fully seen and in view that is drawn over `field`'s group, or "".
    std::string SeenAbove(const std::string& field) {
        engine::GameObject* target = Group(field);
        for (const char* other : testsupport::kScreenGroups) {
            if (testsupport::SeenOver(app.Scene(), *Group(other), *target))
                return other;
        }
        return "";
    }
    bool Seen(const std::string& field) {
        return ui::UiFrameBuilder::EffectiveAlpha(*Group(field)) > 0;
    }
    bool Logged(const std::string& text) { return log->Contains(text); }
    // Whether a full-screen simulated ad is up.
    bool AdUp() {
        for (const auto& root : app.Scene().Roots()) {
            if (root->Name().rfind("SimulatedAd", 0) == 0 && !root->IsDestroyPending())
                return true;
        }
        return false;
    }

    installtest::InstallFixture app;
    webtest::LoopbackServer server;
    webtest::ClosedPort closedPort;  // the probe's host when offline
    std::shared_ptr<engine::CaptureLogSink> log = std::make_shared<engine::CaptureLogSink>();
    std::unique_ptr<simads::SimulatedAdNetworks> ads;
    std::unique_ptr<ui::Frontend> frontend;

private:
    int m_sink = 0;
    int m_width = 0, m_height = 0;
    float m_dpi = 0;
};

// Expects `field` to be the one screen a tap reaches, with nothing seen drawn over it.
void ExpectAlone(AppRun& run, const std::string& field) {
    EXPECT_EQ(run.TakingInput(), std::vector<std::string>{field});
    EXPECT_EQ(run.SeenAbove(field), "") << "seen over " << field;
}

// A popup opened while the main menu slides out for the description: the later tap wins.
struct LateOpen {
    const char* name;
    bool gameMissing;
    const char* button;  // tapped 0.2 s after Description
    const char* opens;   // the group that must take input
    const char* close;   // its close control
};

void PrintTo(const LateOpen& c, std::ostream* out) {
    *out << c.name;
}

class LastTapWins : public ::testing::TestWithParam<LateOpen> {};

TEST_P(LastTapWins, ThePopupTakesInputAloneAndClosesBackToAWorkingMainMenu) {
    const LateOpen& c = GetParam();
    AppRun run;
    run.Start(/*online=*/true);
    run.ToMainMenu();
    run.app.bridge->SetNoMinecraft(c.gameMissing);
    ASSERT_TRUE(run.Tap("@StartMenu.descriptionBtn"));
    ASSERT_TRUE(run.RunFor(0.2));
    ASSERT_TRUE(run.Tap(c.button));
    // Well past the end of the slide that would have opened the description.
    ASSERT_TRUE(run.RunFor(1.5));
    ExpectAlone(run, c.opens);
    EXPECT_FALSE(run.Seen("descriptionScreen"));
    ASSERT_TRUE(run.Tap(c.close));
    ASSERT_TRUE(run.RunFor(4));
    ExpectAlone(run, "mainMenuScreen");
    EXPECT_FALSE(run.Seen(c.opens));
    EXPECT_FALSE(run.Seen("descriptionScreen"));
    EXPECT_FLOAT_EQ(ui::Layout::GetLocalPosition(*run.Group("mainMenuScreen")).x, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DuringTheSlideOut, LastTapWins,
    ::testing::Values(LateOpen{"Language", false, "@StartMenu.languageBtn", "languageSelectScreen",
                               "@LanguagePopup.closeButton"},
                      LateOpen{"PrivacyPolicy", false, "@StartMenu.privacyBtn",
                               "privacyPolicyScreen", "@PrivacyPolicyScreen.closeButton"},
                      LateOpen{"InstallWithTheGameMissing", true, "@StartMenu.installBtn",
                               "installMinecraftPopup", "@InstallMinecraftPopup.closeButton"},
                      LateOpen{"InstallManuallyWithAConnection", false,
                               "@StartMenu.installBtnManual", "watchAdPopup",
                               "@WatchAdPopup.OnNoButtonClick"}),
    [](const ::testing::TestParamInfo<LateOpen>& info) { return info.param.name; });

// The policy's close lies over the manual's: two quick taps on it close the policy only, since
// the second lands in the frame that revealed the manual.
TEST(StackedCloseButtons, TwoTapsInOneFrameCloseOnlyTheTopLayer) {
    AppRun run;
    run.Start(/*online=*/false);
    run.ToMainMenu();
    ASSERT_TRUE(run.Tap("@StartMenu.manualBtn"));
    ASSERT_TRUE(run.RunFor(1.2));
    ASSERT_TRUE(run.Tap("@HelpPopup.policyBtn"));
    ASSERT_TRUE(run.Frame());
    const ui::Vec2 close = run.Centre("@PrivacyPolicyScreen.closeButton");
    ASSERT_EQ(close, run.Centre("@HelpPopup.OnCloseEvent")) << "the two close buttons are stacked";
    // Offline and past the first ad step, the policy closes within the tap.
    EXPECT_TRUE(run.Events().Tap(close));
    EXPECT_FALSE(run.Seen("privacyPolicyScreen"));
    EXPECT_FALSE(run.Events().Tap(close));
    ASSERT_TRUE(run.RunFor(1));
    ExpectAlone(run, "helpScreen");
    EXPECT_FALSE(run.Logged("Close help popup"));
    // A tap of a later frame is the user's answer to what they saw: it closes the manual.
    EXPECT_TRUE(run.Events().Tap(close));
    EXPECT_TRUE(run.Logged("Close help popup"));
}

// Back on each screen: what is reached first, the one line the close writes at once (if any),
// whether the close's ad step shows the loading popup, and the screen that takes input after.
struct BackCase {
    const char* name;
    bool online;
    std::function<void(AppRun&)> reach;
    std::vector<std::string> before;  // the screens a tap reaches before Back
    const char* line;                 // logged `times` more at once by Back, or null
    int times;
    bool adStep;
    const char* after;
};

void PrintTo(const BackCase& c, std::ostream* out) {
    *out << c.name;
}

void Open(AppRun& run, const char* button, double seconds = 1.2) {
    ASSERT_TRUE(run.Tap(button));
    ASSERT_TRUE(run.RunFor(seconds));
}

class BackAction : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackAction, ClosesTheTopScreenAsItsCloseControlWould) {
    const BackCase& c = GetParam();
    AppRun run;
    run.Start(c.online);
    if (c.reach)
        c.reach(run);
    ASSERT_EQ(run.TakingInput(), c.before);
    const size_t before = c.line ? run.log->Count(c.line) : 0;
    ASSERT_TRUE(run.Events().Back());
    if (c.line) {
        EXPECT_EQ(run.log->Count(c.line), before + c.times) << c.line;
    }
    EXPECT_EQ(run.Seen("loadingScreen"), c.adStep);
    ASSERT_TRUE(run.RunFor(4));
    ExpectAlone(run, c.after);
    if (std::string(c.after) == "mainMenuScreen") {
        EXPECT_FLOAT_EQ(ui::Layout::GetLocalPosition(*run.Group("mainMenuScreen")).x, 0);
    }
}

// On a phone the back key closes a full-screen ad; the screen beneath doesn't hear it.
TEST(BackAction, OnAFullScreenAdClosesTheAdNotTheScreenBeneath) {
    AppRun run;
    run.Start(/*online=*/true, simads::Fill::Fill);
    run.ToMainMenu();
    ASSERT_TRUE(run.RunFor(2));  // the next interstitial has loaded
    Open(run, "@StartMenu.descriptionBtn");
    ASSERT_TRUE(run.Tap("@DescriptionPopup.closeButton"));
    ASSERT_TRUE(run.RunFor(0.2));
    ASSERT_TRUE(run.AdUp());
    ASSERT_TRUE(run.Events().Back());
    ASSERT_TRUE(run.RunFor(2));
    EXPECT_FALSE(run.AdUp());
    EXPECT_EQ(run.log->Count("HIDE WITH ANIM"), 1u) << "one close of the description";
    ExpectAlone(run, "mainMenuScreen");
}

const std::vector<std::string> kMenu{"mainMenuScreen"};

INSTANTIATE_TEST_SUITE_P(
    OnEachScreen, BackAction,
    ::testing::Values(BackCase{"PolicyAtStartAcceptsIt",
                               true,
                               nullptr,
                               {"privacyPolicyScreen"},
                               nullptr,
                               0,
                               true,
                               "mainMenuScreen"},
                      BackCase{"MainMenuDoesNothing", true, [](AppRun& r) { r.ToMainMenu(); },
                               kMenu, nullptr, 0, false, "mainMenuScreen"},
                      BackCase{"Description",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.descriptionBtn");
                               },
                               {"descriptionScreen"},
                               "HIDE WITH ANIM",
                               1,
                               true,
                               "mainMenuScreen"},
                      BackCase{"Screenshots",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.screenshotsBtn");
                               },
                               {"screenshotsScreen"},
                               "HIDE WITH ANIM",
                               1,
                               true,
                               "mainMenuScreen"},
                      BackCase{"Help",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.manualBtn");
                               },
                               {"helpScreen"},
                               "Close help popup",
                               1,
                               true,
                               "mainMenuScreen"},
                      BackCase{"DisclaimerOverHelp",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.manualBtn");
                                   Open(r, "@HelpPopup.disclaimerBtn", 0.1);
                               },
                               {"disclaimerScreen"},
                               "Diskl click!",
                               1,
                               false,
                               "helpScreen"},
                      BackCase{"PolicyOverHelp",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.manualBtn");
                                   Open(r, "@HelpPopup.policyBtn", 0.1);
                               },
                               {"privacyPolicyScreen"},
                               nullptr,
                               0,
                               true,
                               "helpScreen"},
                      BackCase{"PolicyFromTheMenu",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.privacyBtn", 0.1);
                               },
                               {"privacyPolicyScreen"},
                               nullptr,
                               0,
                               true,
                               "mainMenuScreen"},
                      BackCase{"Language",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.languageBtn", 0.6);
                               },
                               {"languageSelectScreen"},
                               nullptr,
                               0,
                               true,
                               "mainMenuScreen"},
                      BackCase{"InstallMinecraft",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   r.app.bridge->SetNoMinecraft(true);
                                   Open(r, "@StartMenu.installBtn", 0.1);
                               },
                               {"installMinecraftPopup"},
                               nullptr,
                               0,
                               false,
                               "mainMenuScreen"},
                      BackCase{"OfferDeclines",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.installBtnManual", 0.6);
                               },
                               {"watchAdPopup"},
                               "ON FAIL REV",
                               0,
                               false,
                               "mainMenuScreen"},
                      BackCase{"SaveResult",
                               false,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.installBtnManual", 1);
                               },
                               {"savingResult"},
                               nullptr,
                               0,
                               false,
                               "mainMenuScreen"},
                      BackCase{"LoadingPopupDoesNothing",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.descriptionBtn");
                                   Open(r, "@DescriptionPopup.closeButton", 0.1);
                               },
                               {},
                               "HIDE WITH ANIM",
                               0,
                               true,
                               "mainMenuScreen"},
                      BackCase{"SavingPopupDoesNothing",
                               true,
                               [](AppRun& r) {
                                   r.ToMainMenu();
                                   Open(r, "@StartMenu.installBtnManual", 0.6);
                                   Open(r, "@WatchAdPopup.OnYesButtonClick", 0.1);
                               },
                               {},
                               "SRAC",
                               0,
                               false,
                               "savingResult"}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return info.param.name; });

}  // namespace

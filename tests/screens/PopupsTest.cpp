/*
 * Clicks the popups' buttons in a fixture scene and checks what follows: click sounds, hidden
 * screens, log lines and requests for an ad step. Each test builds its own ScreensFixture, whose
 * records of plays and ad requests the assertions read. A close that goes through an ad step stops
 * there until the test calls FinishInterstitial, so the state before and after the ad can be
 * checked apart. Slides take simulated time as well, which is why positions are read after RunFor.
 */
#include <gtest/gtest.h>

#include "ScreensTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/ui/TextMeshLabel.h"
#include "screens/HelpPopup.h"
#include "screens/InstallMinecraftPopup.h"
#include "screens/PrivacyPolicyScreen.h"
#include "screens/SaveResultPopup.h"

using screenstest::ScreensFixture;
using Paths = std::vector<std::string>;

namespace {

// Every button of the popups: whether it plays the click sound, and the screen it hides.
TEST(Popups, TheButtonsThatClickAndThoseThatDont) {
    struct Case {
        std::string button;
        // Exact number of plays expected from one click, so 0 also proves that a silent button
        // stays silent.
        int clicks;
        std::string hides;  // empty: hides nothing at once
    };
    const Case cases[] = {
        {"UI/Description/Close", 1, ""},  // hides after its ad step
        {"UI/Screenshots/Close", 1, ""},
        {"UI/Disclaimer/Close", 1, "UI/Disclaimer"},
        {"UI/InstallMinecraft/Close", 1, "UI/InstallMinecraft"},
        {"UI/InstallMinecraft/Background", 1, "UI/InstallMinecraft"},
        {"UI/SaveResult/Close", 1, "UI/SaveResult"},
        {"UI/Policy/Ok", 1, ""},
        {"UI/Policy/Close", 1, ""},
        {"UI/Policy/Cancel", 0, ""},
        {"UI/Help/Close", 1, ""},
        {"UI/Help/Disclaimer", 0, ""},
        {"UI/Help/Policy", 0, ""},
    };
    // A new fixture for each button keeps plays, ad requests and hidden screens of one case out of
    // the next.
    for (const Case& c : cases) {
        ScreensFixture f;
        f.SetAllContent(1, true);
        // The result popup is made visible and blocking by hand, so finding it hidden later shows
        // the effect of the click and not its starting state.
        f.Group("UI/SaveResult").SetAlpha(1);
        f.Group("UI/SaveResult").SetBlocksInput(true);
        f.ButtonAt(c.button).Click();
        EXPECT_EQ(f.Plays(), c.clicks) << c.button;
        if (!c.hides.empty()) {
            EXPECT_TRUE(f.IsHidden(c.hides)) << c.button;
        }
        // The sound comes before the hide asks for its ad step.
        for (int playsThen : f.interstitialRequests)
            EXPECT_EQ(playsThen, c.clicks) << c.button;
    }
}

TEST(Popups, ClosesThatWaitForTheAdStepStillClickAtOnce) {
    for (const char* button :
         {"UI/Description/Close", "UI/Screenshots/Close", "UI/Help/Close", "UI/Policy/Close"}) {
        ScreensFixture f;
        f.ButtonAt(button).Click();
        // Each entry holds the number of plays at the moment an ad step was asked for. One entry
        // of 1 therefore proves two things: a single request was made, and the sound had already
        // started.
        EXPECT_EQ(f.interstitialRequests, std::vector<int>{1}) << button;
    }
}

TEST(Popups, TwoQuickClicksPlayTwoOverlappingSounds) {
    ScreensFixture f;
    f.ButtonAt("UI/Disclaimer/Close").Click();
    // One frame is too short for the first sound to end. If the second click restarted it instead
    // of adding a voice, the count below would be 1.
    f.RunFrames(1);
    f.ButtonAt("UI/Disclaimer/Close").Click();
    EXPECT_EQ(f.audioDevice.PlayingCount(), 2);
}

TEST(Popups, TheInstallMinecraftBackgroundGivesTheMenuItsInputBack) {
    ScreensFixture f;
    // The menu has to hold the input first; otherwise the popup would have nothing to take away
    // and give back.
    f.windows->ShowStartMenu(true);
    f.windows->ShowInstallMinecraftPopup();
    EXPECT_FALSE(f.Group("UI/Menu").BlocksInput());
    f.ButtonAt("UI/InstallMinecraft/Background").Click();
    EXPECT_TRUE(f.Group("UI/Menu").BlocksInput());
    EXPECT_TRUE(f.IsHidden("UI/InstallMinecraft"));
}

TEST(Popups, DestroyingAPopupRemovesTheListenersItsButtonsGotFromCode) {
    const Paths buttons = {"UI/Policy/Ok",
                           "UI/Policy/Cancel",
                           "UI/Policy/Close",
                           "UI/InstallMinecraft/Close",
                           "UI/InstallMinecraft/Background",
                           "UI/Help/Disclaimer",
                           "UI/Help/Policy",
                           "UI/Description/Close"};
    ScreensFixture f;
    // Counting before the destruction makes the zeros at the end meaningful: each listener was
    // there and has been removed.
    for (auto& b : buttons)
        EXPECT_EQ(f.ButtonAt(b).ListenerCount(), 1u) << b;
    EXPECT_EQ(f.ButtonAt("UI/Help/Close").ListenerCount(), 0u)
        << "the help screen leaves its close control to the scene";
    // The casts give the list one element type, since the popups are of different classes. The
    // description's popup is taken as the last component of its object.
    for (auto* popup :
         {static_cast<engine::Component*>(
              f.Object("UI/Policy").GetComponent<PrivacyPolicyScreen>()),
          static_cast<engine::Component*>(
              f.Object("UI/InstallMinecraft").GetComponent<InstallMinecraftPopup>()),
          static_cast<engine::Component*>(f.Object("UI/Help").GetComponent<HelpPopup>()),
          f.Object("UI/Description").Components().back().get()}) {
        // Destroys the component and leaves its object and buttons in the scene, so their listener
        // counts can still be read.
        f.Scene().Destroy(*popup);
    }
    f.RunFrames(1);
    for (auto& b : buttons)
        EXPECT_EQ(f.ButtonAt(b).ListenerCount(), 0u) << b;
}

// The policy screen at start and later in the run.
TEST(Popups, AcceptAtStartRemovesAcceptAndCancelRightAfterTheTap) {
    // At start both buttons count as acceptance, so both must lead to the same state.
    for (const char* button : {"UI/Policy/Ok", "UI/Policy/Close"}) {
        ScreensFixture f;
        f.windows->ShowPolicyScreen(nullptr);
        f.ButtonAt(button).Click();
        // No frame runs between the click and these checks: the buttons must go within the click,
        // before the ad step ends.
        EXPECT_FALSE(f.Object("UI/Policy/Ok").IsActiveSelf()) << button;
        EXPECT_FALSE(f.Object("UI/Policy/Cancel").IsActiveSelf()) << button;
        EXPECT_TRUE(f.Object("UI/Policy/Close").IsActiveSelf());
        EXPECT_TRUE(f.IsShown("UI/Policy")) << "the screen itself waits for the ad step";
        EXPECT_TRUE(f.IsShown("UI/Loading"));
        ASSERT_TRUE(f.FinishInterstitial());
        EXPECT_TRUE(f.IsHidden("UI/Policy"));
        EXPECT_TRUE(f.IsShown("UI/Menu"));

        // Opened again from the menu: only the close button is there, and it still closes.
        f.windows->ShowPolicyScreen(nullptr);
        // Clicks the button that was switched off above. No ad step may be pending afterwards,
        // which also leaves the next FinishInterstitial to the close button alone.
        f.ButtonAt("UI/Policy/Ok").Click();
        EXPECT_TRUE(f.pendingInterstitials.empty()) << "an inactive accept button can't be used";
        f.ButtonAt("UI/Policy/Close").Click();
        ASSERT_TRUE(f.FinishInterstitial());
        EXPECT_TRUE(f.IsHidden("UI/Policy"));
        EXPECT_FALSE(f.Object("UI/Policy/Ok").IsActiveSelf());
    }
}

TEST(Popups, CancelQuitsAtOnceWithoutASoundOrALogLine) {
    ScreensFixture f;
    f.windows->ShowPolicyScreen(nullptr);
    // Capturing starts after the screen is open, so lines written by the opening don't count
    // against the button.
    engine::ScopedLogCapture log;
    f.ButtonAt("UI/Policy/Cancel").Click();
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    EXPECT_EQ(f.Plays(), 0);
    EXPECT_TRUE(log->Lines().empty());
    EXPECT_TRUE(f.pendingInterstitials.empty());
}

// The help screen: its close (bound in the scene) brings the main menu back once help is out.
TEST(Popups, ClosingHelpSlidesItOutAndThenBringsTheMainMenuBack) {
    ScreensFixture f;
    // Set before the menu is shown, so the close below is tested as it works once the first ad
    // step is over.
    f.core->IsFirstAdRun = false;
    f.windows->ShowStartMenu(true);
    f.RunFor(0.5);
    f.windows->ShowHelpScreen();
    f.RunFor(1.0);
    engine::ScopedLogCapture log;
    f.ButtonAt("UI/Help/Close").Click();
    EXPECT_EQ(log->Lines(),
              (std::vector<engine::LogLine>{{engine::LogLevel::Warning, "Close help popup"}}));
    ASSERT_TRUE(f.FinishInterstitial());
    // Help needs 0.5 s to slide out. At 0.45 s it is still moving, so the menu must stay parked at
    // -1200 without input; the next 0.05 s complete the slide and hand over.
    f.RunFor(0.45);
    EXPECT_FALSE(f.Group("UI/Menu").BlocksInput()) << "never two screens at once";
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
    f.RunFor(0.05);
    EXPECT_FLOAT_EQ(f.Y("UI/Help"), -2400);
    EXPECT_TRUE(f.IsShown("UI/Menu"));
    // Help is parked below the screen with its alpha still 1, so alpha alone doesn't tell whether
    // it is in use; its position and input do.
    EXPECT_EQ(f.Group("UI/Help").Alpha(), 1);
    EXPECT_FALSE(f.Group("UI/Help").BlocksInput());
    f.RunFor(0.5);
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), 0);
}

// The continuation the help screen hands over leads back to it through an ad step.
TEST(Popups, TheHelpScreensKeptContinuationReturnsToHelpAfterAnAdStep) {
    for (const char* opener : {"UI/Help/Disclaimer", "UI/Help/Policy"}) {
        ScreensFixture f;
        f.windows->ShowStartMenu(true);
        f.RunFor(0.5);
        f.windows->ShowHelpScreen();
        f.RunFor(1.0);
        f.ButtonAt(opener).Click();
        // Only a close with the callback runs it; the app's own closes never do.
        if (std::string(opener) == "UI/Help/Disclaimer") {
            // This hide runs the continuation directly, while the policy's hide has an ad step of
            // its own that must be finished first. In both cases the one request then pending
            // belongs to the return to help.
            f.windows->HideDisclaimerScreen(true);
        } else {
            f.windows->HidePolicyScreen(true);
            ASSERT_TRUE(f.FinishInterstitial());
        }
        EXPECT_EQ(f.Plays(), 1) << opener << ": the return clicks";
        EXPECT_EQ(f.pendingInterstitials.size(), 1u) << opener << ": and asks for an ad step";
        ASSERT_TRUE(f.FinishInterstitial()) << opener;
        EXPECT_TRUE(f.IsHidden("UI/Loading")) << opener;
        f.RunFor(1.0);
        EXPECT_TRUE(f.IsShown("UI/Help")) << opener;
        EXPECT_FLOAT_EQ(f.Y("UI/Help"), 0) << opener;
    }
}

TEST(Popups, ResultTextIgnoresStatusesOtherThanSuccessAndFailure) {
    ScreensFixture f;
    auto* popup = f.Object("UI/SaveResult").GetComponent<SaveResultPopup>();
    auto* label = f.Object("UI/SaveResult/Text").GetComponent<ui::TextMeshLabel>();
    // None of these may be taken for a success or a failure, so the label keeps the text it had in
    // the scene.
    for (int status : {2, 3, -1}) {
        popup->SetSavingResultText(static_cast<SaveStatus>(status));
        EXPECT_EQ(label->GetText(), "scene text") << status;
    }
}

TEST(Popups, ResultTextIsSetWhenShownAndNotFollowedByLaterLanguageChanges) {
    ScreensFixture f;
    auto* popup = f.Object("UI/SaveResult").GetComponent<SaveResultPopup>();
    auto* label = f.Object("UI/SaveResult/Text").GetComponent<ui::TextMeshLabel>();
    popup->SetSavingResultText(SaveStatus::Successful);
    // The text was looked up when the result was set. A label that followed the language would no
    // longer read "Saved" here.
    localization::Localization::SetCurrentLanguage("Russian");
    EXPECT_EQ(label->GetText(), "Saved");
}

TEST(Popups, AnUntranslatedResultNeverShowsTheOppositeOutcome) {
    ScreensFixture f;
    // With no translations loaded the popup has to fall back on something, and the two outcomes
    // must still differ from each other and from the scene's placeholder.
    localization::Localization::Clear();
    auto* popup = f.Object("UI/SaveResult").GetComponent<SaveResultPopup>();
    auto* label = f.Object("UI/SaveResult/Text").GetComponent<ui::TextMeshLabel>();
    popup->SetSavingResultText(SaveStatus::Successful);
    std::string success = label->GetText();
    popup->SetSavingResultText(SaveStatus::Unsuccessful);
    EXPECT_NE(label->GetText(), success);
    EXPECT_NE(label->GetText(), "scene text");
}

}  // namespace

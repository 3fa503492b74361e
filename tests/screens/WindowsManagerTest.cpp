/*
 * Checks how the window manager moves between screens: which groups are visible, which take input,
 * where slides start and end, and when stored continuations run. Tests build their own fixture,
 * usually bring the main menu to rest, trigger a show or hide, and then advance game time to the
 * frame of interest. Many closes run in two halves, with the state checked before and after
 * FinishInterstitial releases the ad step. Slides and fades take 0.5 s, so opening a screen from
 * the menu needs 1.0 s: the menu leaves, then the screen enters. Visibility and input are checked
 * separately, because a screen may stay at alpha 1 while another one takes the taps.
 */
#include "screens/WindowsManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "ScreensTestSupport.h"
#include "core/WatchAdPopup.h"
#include "platform/engine/Log.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeshLabel.h"

using screenstest::kContentGroups;
using screenstest::ScreensFixture;
using Paths = std::vector<std::string>;

namespace {

// The scene as it is once the main menu rests in view with nothing else open.
void OpenMainMenu(ScreensFixture& f) {
    // With this flag down the loading popup needs a connection to show, so a test that wants to
    // see it during a close raises the flag again afterwards.
    f.core->IsFirstAdRun = false;
    f.windows->ShowStartMenu(true);
    f.RunFor(0.5);
}

// Checks the sorting order as well as the group: the scene gives the canvas -1, and showing the
// popup has to lift it to 9.
bool LoadingShown(ScreensFixture& f) {
    return f.IsShown("UI/Loading") && f.SortingOrder("UI/Loading") == 9;
}
// The scene starts in just this state, so the check says something about hiding only after the
// popup was shown or its values were changed.
bool LoadingHidden(ScreensFixture& f) {
    return f.IsHidden("UI/Loading") && f.SortingOrder("UI/Loading") == -1;
}

// The other tests use the scene's objects unchecked, so this one reports a broken scene by its
// load error.
TEST(WindowsManager, SceneLoads) {
    ScreensFixture f;
    ASSERT_EQ(f.loadError, "");
}

// Navigation: the scene starts with the policy screen alone.
TEST(WindowsManager, PolicyAtStartHidesAndSilencesEveryContentGroup) {
    ScreensFixture f;
    // Everything starts visible and taking input, so a group the manager forgets to hide fails the
    // loop below.
    f.SetAllContent(1, true);
    auto* scroll = f.Object("UI/Policy/Scroll").GetComponent<ui::ScrollView>();
    // 0 is the bottom of the page and 1 its top, so the view has to be moved for the last check to
    // pass.
    scroll->SetVerticalNormalizedPosition(0);
    engine::ScopedLogCapture log;
    f.windows->ShowPolicyScreen([] {});
    // The whole list is compared, so an extra log line fails the test too.
    EXPECT_EQ(log->Lines(),
              (std::vector<engine::LogLine>{{engine::LogLevel::Info, "Show policy screen"}}));
    for (auto& path : kContentGroups) {
        EXPECT_TRUE(path == "UI/Policy" ? f.IsShown(path) : f.IsHidden(path)) << path;
    }
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "the text opens at its top";
}

// Navigation: accept or close at start; the start-up continuation is kept, never run.
TEST(WindowsManager, PolicyCloseRunsTheAdStepThenSlidesTheMainMenuInAlone) {
    ScreensFixture f;
    int kept = 0;
    f.windows->ShowPolicyScreen([&] { ++kept; });
    // Gives the menu's hide-all something to clear. Otherwise the description might pass as hidden
    // without having been touched.
    f.Group("UI/Description").SetAlpha(1);
    // The argument says whether to run the stored continuation. False leaves it stored, which the
    // second half of the test relies on.
    f.windows->HidePolicyScreen(false);
    EXPECT_TRUE(LoadingShown(f));
    EXPECT_TRUE(f.IsShown("UI/Policy")) << "nothing moves before the ad step is over";
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(kept, 0);
    EXPECT_TRUE(LoadingHidden(f));
    EXPECT_TRUE(f.IsShown("UI/Menu"));
    for (auto& path : kContentGroups) {
        EXPECT_TRUE(path == "UI/Menu" || f.IsHidden(path)) << path;
    }
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200) << "the menu slides in from its start position";
    f.RunFor(0.5);
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), 0);

    // Kept through the close without its callback; a close with it runs it once.
    f.windows->HidePolicyScreen(true);
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(kept, 1);
    // The continuation was used up by the close before, so this one completes its ad step and the
    // count stays at 1.
    f.windows->HidePolicyScreen(true);
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(kept, 1);
}

// The same close is run with the flag up and down. Accept and Cancel must go in the first case and
// stay in the second, while Close stays in both.
TEST(WindowsManager, PolicyCloseRemovesAcceptAndCancelOnlyWhileTheFirstAdRunIsPending) {
    for (bool firstAdRun : {true, false}) {
        ScreensFixture f;
        f.core->IsFirstAdRun = firstAdRun;
        f.windows->ShowPolicyScreen(nullptr);
        f.windows->HidePolicyScreen(false);
        // The close has been asked for but the ad step still waits, so the buttons must still be
        // there in either case.
        EXPECT_TRUE(f.Object("UI/Policy/Ok").IsActiveSelf()) << "not before the ad step";
        ASSERT_TRUE(f.FinishInterstitial());
        EXPECT_EQ(f.Object("UI/Policy/Ok").IsActiveSelf(), !firstAdRun);
        EXPECT_EQ(f.Object("UI/Policy/Cancel").IsActiveSelf(), !firstAdRun);
        EXPECT_TRUE(f.Object("UI/Policy/Close").IsActiveSelf());
    }
}

// The first continuation shows the policy again while it is running, which stores a second one.
// The second close must run neither of them, so what gets stored during the run is dropped along
// with the one that ran.
TEST(WindowsManager, AKeptPolicyContinuationRunsAtMostOnceEvenIfItStoresAnother) {
    ScreensFixture f;
    Paths order;
    f.windows->ShowPolicyScreen([&] {
        order.push_back("first");
        f.windows->ShowPolicyScreen([&] { order.push_back("second"); });
    });
    f.windows->HidePolicyScreen(true);
    ASSERT_TRUE(f.FinishInterstitial());
    f.windows->HidePolicyScreen(true);
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(order, Paths{"first"});
}

// A new show replaces the stored continuation and does not queue behind it, so the close runs "b"
// alone.
TEST(WindowsManager, ShowingThePolicyTwiceKeepsOnlyTheSecondContinuation) {
    ScreensFixture f;
    Paths ran;
    f.windows->ShowPolicyScreen([&] { ran.push_back("a"); });
    f.windows->ShowPolicyScreen([&] { ran.push_back("b"); });
    f.windows->HidePolicyScreen(true);
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(ran, Paths{"b"});
}

// Navigation: description, screenshots and manual buttons of the main menu.
TEST(WindowsManager, OpeningAScreenSlidesTheMenuOutThenTheScreenIn) {
    // A row holds the manager method to call, the group it opens, the axis that group slides along
    // and its start position as configured on the scene's TweenController. Help alone moves
    // vertically.
    struct Case {
        void (WindowsManager::*show)();
        std::string path;
        bool vertical;
        float start;
    };
    for (const Case& c :
         {Case{&WindowsManager::ShowDescriptionScreen, "UI/Description", false, 1200},
          Case{&WindowsManager::ShowScreenshotsScreen, "UI/Screenshots", false, 1300},
          Case{&WindowsManager::ShowHelpScreen, "UI/Help", true, -2400}}) {
        ScreensFixture f;
        OpenMainMenu(f);
        // The group is made invisible by hand so that the check at 0.4 s can tell whether it
        // appears before the menu has left.
        f.Group(c.path).SetAlpha(0);
        f.Group(c.path).SetBlocksInput(false);
        (f.windows->*c.show)();
        // 8 of the slide's 10 frames. The two frames run further down finish it.
        f.RunFor(0.4);
        EXPECT_GT(f.X("UI/Menu"), -1200) << c.path << ": still sliding out";
        EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"}) << "the menu keeps its input while it slides";
        EXPECT_EQ(f.Group(c.path).Alpha(), 0);
        f.RunFor(0.1);
        EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
        EXPECT_TRUE(f.IsShown(c.path));
        EXPECT_EQ(f.TakingInput(), Paths{c.path}) << "input from the first frame of the slide";
        auto position = [&] { return c.vertical ? f.Y(c.path) : f.X(c.path); };
        // The screen's slide is started on the frame in which the menu's ends, so it is visible
        // and takes input but has not moved yet.
        EXPECT_FLOAT_EQ(position(), c.start);
        f.RunFor(0.5);
        EXPECT_FLOAT_EQ(position(), 0) << c.path;
        EXPECT_EQ(f.Group("UI/Menu").Alpha(), 1) << "out of view by position, not by alpha";
    }
}

TEST(WindowsManager, ASecondScreenButtonDuringTheMenuSlideOpensOnlyTheLaterScreen) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowDescriptionScreen();
    // Four frames into the menu's slide, so the description is still waiting for that slide to end
    // when the screenshots are asked for.
    f.RunFor(0.2);
    f.windows->ShowScreenshotsScreen();
    // Longer than the 1.0 s that both slides need, so a description opened late would show up as
    // well.
    f.RunFor(1.5);
    EXPECT_FLOAT_EQ(f.X("UI/Screenshots"), 0);
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Screenshots"});
    // 0 is the position from the scene here, not the end of a slide. Had the description's slide
    // begun, it would have been put at 1200 first.
    EXPECT_FLOAT_EQ(f.X("UI/Description"), 0) << "the description never moved";
    EXPECT_FALSE(f.Group("UI/Description").BlocksInput());
}

// Navigation: closing the description or the screenshots screen.
TEST(WindowsManager, ClosingASlidingScreenWaitsForTheAdStepThenSlidesBackAndShowsTheMenu) {
    struct Case {
        void (WindowsManager::*show)();
        void (WindowsManager::*hide)();
        std::string path;
        float start;
    };
    for (const Case& c : {Case{&WindowsManager::ShowDescriptionScreen,
                               &WindowsManager::HideDescriptionScreen, "UI/Description", 1200},
                          Case{&WindowsManager::ShowScreenshotsScreen,
                               &WindowsManager::HideScreenshotsScreen, "UI/Screenshots", 1300}}) {
        ScreensFixture f;
        OpenMainMenu(f);
        f.core->IsFirstAdRun = true;  // so the loading popup shows
        (f.windows->*c.show)();
        // 0.5 s for the menu to leave and 0.5 s for the screen to arrive, so the close starts from
        // rest.
        f.RunFor(1.0);
        // Capture starts after the opening, so the list compared below holds the lines of the
        // close alone.
        engine::ScopedLogCapture log;
        (f.windows->*c.hide)();
        EXPECT_TRUE(LoadingShown(f));
        // Time passes with the ad step still pending, which shows that the close waits for the
        // continuation and not for a timer.
        f.RunFor(1.0);
        EXPECT_FLOAT_EQ(f.X(c.path), 0) << "in place until the ad step is over";
        EXPECT_EQ(f.TakingInput(), Paths{c.path});

        ASSERT_TRUE(f.FinishInterstitial());
        EXPECT_TRUE(LoadingHidden(f));
        // A second close now would end after the user has moved on.
        EXPECT_EQ(f.TakingInput(), Paths{}) << "the leaving screen takes no more taps";
        // One frame is 0.05 s, half of the pause before the slide. The next frame completes the
        // 0.1 s and starts it.
        f.RunFor(0.05);
        EXPECT_FALSE(log->Contains("PLAY HIDE TWEEN")) << "0.1 s passes first";
        f.RunFor(0.05);
        EXPECT_TRUE(log->Contains("PLAY HIDE TWEEN"));
        // Just long enough for the slide out. The menu takes input on the frame where that slide
        // ends, and needs 0.5 s more to reach 0.
        f.RunFor(0.5);
        EXPECT_FLOAT_EQ(f.X(c.path), c.start);
        auto lines = log->Lines();
        Paths texts;
        for (auto& line : lines) {
            EXPECT_EQ(line.level, engine::LogLevel::Warning) << line.text;
            texts.push_back(line.text);
        }
        EXPECT_EQ(texts, (Paths{"HIDE WITH ANIM", "HIDE WITH ANIM AD CB", "PLAY HIDE TWEEN",
                                "HIDE WITH ANIM TWEEN FINISHED"}));
        EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"});
        EXPECT_EQ(f.Group(c.path).Alpha(), 1) << "kept at alpha 1, out of view";
        f.RunFor(0.5);
        EXPECT_FLOAT_EQ(f.X("UI/Menu"), 0);
        // The closed screen was left at alpha 1 outside the view, and showing the menu with
        // hide-all is what finally brings it to 0.
        f.windows->ShowStartMenu(true);
        EXPECT_EQ(f.Group(c.path).Alpha(), 0) << "until the next hide-all";
    }
}

// Navigation: closing the help screen.
TEST(WindowsManager, HelpCloseTurnsAllInputOffThenSlidesHelpOutAndRunsItsAction) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowHelpScreen();
    f.RunFor(1.0);
    int finished = 0;
    // The action must wait for the end of the slide, not for the end of the ad step. Hence the
    // count is still 0 after 0.4 s and 1 after 0.5 s.
    f.windows->HideHelpScreen([&] { ++finished; });
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Help"});
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(f.TakingInput(), Paths{}) << "input off before the slide";
    // Unlike the description's close there is no 0.1 s pause: the slide starts when the ad step
    // ends and is over 10 frames later.
    f.RunFor(0.4);
    EXPECT_EQ(finished, 0);
    f.RunFor(0.1);
    EXPECT_FLOAT_EQ(f.Y("UI/Help"), -2400);
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200) << "the manager itself brings no menu back";
}

// Navigation: the language popup.
TEST(WindowsManager, LanguagePopupFadesInOverTheMenuAndOutToTheMenu) {
    ScreensFixture f;
    OpenMainMenu(f);
    // The popup needs a known alpha of 0, so that the next check can tell the manager's own work
    // from that of the fade.
    f.Group("UI/Language").SetAlpha(0);
    f.windows->ShowLanguagePopup();
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Language"});
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 0) << "the fade sets the alpha, not the manager";
    f.RunFor(0.3);
    // The fade is linear: 6 of 10 frames give 0.6. The tolerance absorbs float rounding.
    EXPECT_NEAR(f.Group("UI/Language").Alpha(), 0.6f, 1e-4);
    f.RunFor(0.2);
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 1);
    EXPECT_EQ(f.Group("UI/Menu").Alpha(), 1) << "the menu stays visible beneath";

    // Help is made visible so that the hide-all done by the returning menu can be seen.
    f.Group("UI/Help").SetAlpha(1);
    f.windows->HideLanguagePopup();
    f.RunFor(0.5);
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 1) << "nothing before the ad step";
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"});
    // The menu's hide-all zeroes the popup at once; its fade-out then runs over it.
    EXPECT_EQ(f.Group("UI/Help").Alpha(), 0);
    // The fade-out still plays after the popup was zeroed, so the alpha is checked once it has
    // ended.
    f.RunFor(0.5);
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 0);
    EXPECT_TRUE(f.IsShown("UI/Menu"));
}

// Navigation: the privacy button of the main menu.
TEST(WindowsManager, PolicyFromTheMenuIsAsAtStartUnlessTheSecondLayerFlagIsStillSet) {
    for (bool secondLayer : {false, true}) {
        ScreensFixture f;
        OpenMainMenu(f);
        // Set by hand to stand for a flag left over from the help screen. With it set the policy
        // opens as a layer, and the menu beneath keeps its alpha and its input.
        f.windows->IsSecondLayer = secondLayer;
        f.windows->ShowPolicyScreen(nullptr);
        EXPECT_TRUE(f.IsShown("UI/Policy"));
        EXPECT_EQ(f.Group("UI/Menu").Alpha(), secondLayer ? 1 : 0);
        EXPECT_EQ(f.TakingInput(),
                  secondLayer ? (Paths{"UI/Policy", "UI/Menu"}) : Paths{"UI/Policy"});
        // Whatever the flag was, the close must end with the menu shown and the flag cleared.
        f.windows->HidePolicyScreen(false);
        ASSERT_TRUE(f.FinishInterstitial());
        EXPECT_FALSE(f.windows->IsSecondLayer);
        EXPECT_TRUE(f.IsHidden("UI/Policy"));
        EXPECT_TRUE(f.IsShown("UI/Menu"));
    }
}

// Navigation: the disclaimer over the help screen, and its close.
TEST(WindowsManager, DisclaimerOverHelpLeavesHelpAloneAndKeepsTheSecondLayerFlag) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowHelpScreen();
    f.RunFor(1.0);
    // Clicking the button goes through the help popup, which is expected to set the second-layer
    // flag. Calling the manager directly would not test that.
    f.ButtonAt("UI/Help/Disclaimer").Click();
    EXPECT_TRUE(f.windows->IsSecondLayer);
    EXPECT_TRUE(f.IsShown("UI/Disclaimer"));
    EXPECT_EQ(f.TakingInput(), (Paths{"UI/Help", "UI/Disclaimer"}));
    engine::ScopedLogCapture log;
    f.ButtonAt("UI/Disclaimer/Close").Click();
    EXPECT_TRUE(log->Contains("Diskl click!"));
    EXPECT_TRUE(f.IsHidden("UI/Disclaimer"));
    EXPECT_TRUE(f.IsShown("UI/Help"));
    // A disclaimer close leaves the flag set, while a policy close clears it.
    EXPECT_TRUE(f.windows->IsSecondLayer);
    EXPECT_TRUE(f.pendingInterstitials.empty()) << "no ad step";
}

TEST(WindowsManager, DisclaimerWithoutTheSecondLayerTakesInputFromEveryContentGroup) {
    ScreensFixture f;
    f.SetAllContent(1, true);
    // The flag is not set here, so the disclaimer takes the input of the other groups, and its
    // close gives it back to none of them.
    f.windows->ShowDisclaimerScreen(nullptr);
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Disclaimer"});
    f.windows->HideDisclaimerScreen(false);
    EXPECT_EQ(f.TakingInput(), Paths{});
    EXPECT_EQ(f.Group("UI/Menu").Alpha(), 1) << "alphas are left alone";
}

TEST(WindowsManager, DisclaimerContinuationRunsOnlyForACloseWithCallback) {
    ScreensFixture f;
    int ran = 0;
    f.windows->ShowDisclaimerScreen([&] { ++ran; });
    // Closing without the callback keeps the continuation. The next close runs it and the third
    // finds nothing left. No ad step is finished in between, because this popup has none.
    f.windows->HideDisclaimerScreen(false);
    EXPECT_EQ(ran, 0);
    f.windows->HideDisclaimerScreen(true);
    f.windows->HideDisclaimerScreen(true);
    EXPECT_EQ(ran, 1);
}

// The privacy button while the menu slides out for help: help opens beneath the policy, whose
// close then clears the flag the help screen set for its disclaimer. Closing the disclaimer must
// still leave help taking input, or nothing on screen answers any more.
TEST(WindowsManager, ADisclaimerOverHelpClosesBackToHelpAfterAPolicyCloseClearedTheFlag) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowHelpScreen();
    f.RunFor(1.0);
    f.ButtonAt("UI/Help/Policy").Click();
    f.ButtonAt("UI/Policy/Close").Click();
    // The policy's close now waits for its ad step, and the disclaimer opens during that wait.
    // Finishing the step clears the flag while the disclaimer is still open, which is the state
    // this test is about.
    ASSERT_EQ(f.pendingInterstitials.size(), 1u);
    f.ButtonAt("UI/Help/Disclaimer").Click();
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_FALSE(f.windows->IsSecondLayer);
    f.ButtonAt("UI/Disclaimer/Close").Click();
    EXPECT_TRUE(f.IsHidden("UI/Disclaimer"));
    EXPECT_TRUE(f.IsShown("UI/Help"));
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Help"});
}

// Navigation: the policy over the help screen, and its close.
TEST(WindowsManager, PolicyOverHelpClosesBackToHelpAndClearsTheSecondLayerFlag) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowHelpScreen();
    f.RunFor(1.0);
    // Scrolled to the bottom, so that opening over help has to bring the text back to its top too.
    f.Object("UI/Policy/Scroll").GetComponent<ui::ScrollView>()->SetVerticalNormalizedPosition(0);
    f.ButtonAt("UI/Help/Policy").Click();
    EXPECT_TRUE(f.windows->IsSecondLayer);
    EXPECT_TRUE(f.IsShown("UI/Policy"));
    EXPECT_TRUE(f.IsShown("UI/Help"));
    EXPECT_FLOAT_EQ(
        f.Object("UI/Policy/Scroll").GetComponent<ui::ScrollView>()->VerticalNormalizedPosition(),
        1);
    // Raised again after OpenMainMenu lowered it, so that the loading popup shows during the
    // close.
    f.core->IsFirstAdRun = true;
    f.ButtonAt("UI/Policy/Close").Click();
    EXPECT_TRUE(LoadingShown(f));
    ASSERT_TRUE(f.FinishInterstitial());
    EXPECT_TRUE(LoadingHidden(f));
    EXPECT_FALSE(f.windows->IsSecondLayer);
    EXPECT_TRUE(f.IsHidden("UI/Policy"));
    EXPECT_TRUE(f.IsShown("UI/Help"));
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Help"});
    // Help stayed in place under the policy, so the close must not start a slide of it.
    EXPECT_FLOAT_EQ(f.Y("UI/Help"), 0);
}

// Navigation: install while the game is missing, and the popup's close.
TEST(WindowsManager, InstallMinecraftPopupTakesTheMenuInputAndGivesItBack) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowInstallMinecraftPopup();
    EXPECT_TRUE(f.IsShown("UI/InstallMinecraft"));
    // The input changes hands within the call, with no frames run, and the menu stays visible
    // beneath.
    EXPECT_EQ(f.TakingInput(), Paths{"UI/InstallMinecraft"});
    EXPECT_EQ(f.Group("UI/Menu").Alpha(), 1);
    // The menu gets its input back even when it is not visible.
    f.Group("UI/Menu").SetAlpha(0);
    f.windows->HideInstallMinecraftPopup();
    EXPECT_TRUE(f.IsHidden("UI/InstallMinecraft"));
    EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"});
    EXPECT_EQ(f.Group("UI/Menu").Alpha(), 0);
}

// Navigation: install with a connection, and the offer's answer.
TEST(WindowsManager, OfferPopupFadesInOverTheMenuAndHidesAtOnce) {
    for (bool isAuto : {true, false}) {
        ScreensFixture f;
        OpenMainMenu(f);
        auto* offer = f.Object("UI/WatchAd").GetComponent<WatchAdPopup>();
        // Starts as the opposite value, so the check fails if the manager does not write the
        // argument.
        offer->IsAuto = !isAuto;
        f.windows->ShowWatchAdPopup(isAuto);
        EXPECT_EQ(offer->IsAuto, isAuto);
        EXPECT_TRUE(f.Group("UI/WatchAd").BlocksInput());
        EXPECT_EQ(f.Group("UI/WatchAd").Alpha(), 0) << "the fade starts from 0";
        // The offer leaves the menu's input on, unlike the language popup, which takes it away.
        EXPECT_EQ(f.TakingInput(), (Paths{"UI/Menu", "UI/WatchAd"})) << "no other group touched";
        f.RunFor(0.5);
        EXPECT_EQ(f.Group("UI/WatchAd").Alpha(), 1);
        f.windows->HideWatchAdPopup();
        EXPECT_TRUE(f.IsHidden("UI/WatchAd")) << "in the same frame, no fade";
    }
}

TEST(WindowsManager, AnOfferDeclinedDuringItsFadeStaysHidden) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowWatchAdPopup(false);
    // Four frames into the ten-frame fade. The 0.5 s after the decline outlasts the remainder, so
    // a fade that kept running would have raised the alpha by then.
    f.RunFor(0.2);
    f.windows->HideWatchAdPopup();
    f.RunFor(0.5);
    EXPECT_TRUE(f.IsHidden("UI/WatchAd")) << "the fade must not bring it back";
}

// While the manual's close waits for its ad step, the manual is still there to tap.
TEST(WindowsManager, TheLayersOpenedOverHelpDuringItsCloseLeaveWithIt) {
    for (const char* layer : {"UI/Help/Disclaimer", "UI/Help/Policy"}) {
        ScreensFixture f;
        OpenMainMenu(f);
        f.windows->ShowHelpScreen();
        f.RunFor(1.0);
        // This close goes through the button's configured OnCloseEvent operation. Help stays
        // tappable until the ad step is finished, which lets the next click open a layer on top.
        f.ButtonAt("UI/Help/Close").Click();
        f.ButtonAt(layer).Click();
        ASSERT_TRUE(f.FinishInterstitial());
        // 0.5 s for help to leave and 0.5 s for the menu to come in.
        f.RunFor(1.0);
        EXPECT_TRUE(f.IsHidden("UI/Disclaimer")) << layer;
        EXPECT_TRUE(f.IsHidden("UI/Policy")) << layer;
        // The flag is checked for the policy layer alone, since a disclaimer close is known to
        // leave it set.
        if (std::string(layer) == "UI/Help/Policy") {
            EXPECT_FALSE(f.windows->IsSecondLayer);
        }
        EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"}) << layer;
    }
}

// Navigation: the saving popup and the result popup.
TEST(WindowsManager, SavingPopupGoesOnTopAndTheResultShowsTheTranslatedText) {
    struct Case {
        SaveStatus status;
        std::string language;
        std::string text;
    };
    for (const Case& c : {Case{SaveStatus::Successful, "English", "Saved"},
                          Case{SaveStatus::Unsuccessful, "English", "Not saved"},
                          Case{SaveStatus::Successful, "Russian", "Сохранено"},
                          Case{SaveStatus::Unsuccessful, "Russian", "Не сохранено"}}) {
        ScreensFixture f;
        // The fixture starts in English. The switch comes before the popup is shown, so the result
        // text has to be looked up in the language of that moment.
        localization::Localization::SetCurrentLanguage(c.language);
        f.windows->ShowSavingPopup();
        EXPECT_TRUE(f.IsShown("UI/Saving"));
        // The canvas has to rise from the scene's -1 to 9 and go back to -1 on hiding, as the
        // loading popup's does.
        EXPECT_EQ(f.SortingOrder("UI/Saving"), 9);
        f.windows->HideSavingPopup();
        EXPECT_TRUE(f.IsHidden("UI/Saving"));
        EXPECT_EQ(f.SortingOrder("UI/Saving"), -1);
        f.windows->ShowSaveResultPopup(c.status);
        EXPECT_TRUE(f.IsShown("UI/SaveResult"));
        EXPECT_EQ(f.Object("UI/SaveResult/Text").GetComponent<ui::TextMeshLabel>()->GetText(),
                  c.text);
        f.ButtonAt("UI/SaveResult/Close").Click();
        EXPECT_TRUE(f.IsHidden("UI/SaveResult"));
        // Showing and hiding the popups makes no sound, so the one play counted is the click on
        // Close.
        EXPECT_EQ(f.Plays(), 1);
    }
}

TEST(WindowsManager, ResultPopupWithNoStatusKeepsTheTextItHad) {
    ScreensFixture f;
    auto* label = f.Object("UI/SaveResult/Text").GetComponent<ui::TextMeshLabel>();
    // None stands for no result: the popup opens but leaves the label alone. That shows first with
    // the scene's own text and then with the text of an earlier failure.
    f.windows->ShowSaveResultPopup(SaveStatus::None);
    EXPECT_EQ(label->GetText(), "scene text") << "the scene's text the first time";
    f.windows->ShowSaveResultPopup(SaveStatus::Unsuccessful);
    f.windows->ShowSaveResultPopup(SaveStatus::None);
    EXPECT_EQ(label->GetText(), "Not saved");
    EXPECT_TRUE(f.IsShown("UI/SaveResult"));
}

// Without a connection and after the first ad run the loading popup never shows.
TEST(WindowsManager, LoadingPopupShowsOnlyWithAConnectionOrWhileTheFirstAdRunIsPending) {
    // The four rows cover both flags in full. The popup shows if either is set, so the row with
    // both false is the one where it stays hidden.
    struct Case {
        bool connected;
        bool firstAdRun;
        bool shows;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true},
                          Case{false, true, true}, Case{true, true, true}}) {
        ScreensFixture f;
        auto* caption = f.Object("UI/Loading/Caption").GetComponent<ui::TextMeshLabel>();
        f.RunFrames(1);  // the animator starts with the scene
        f.windows->HideLoadingAdPopup();
        // 3 is neither the hidden order -1 nor the shown order 9, so a popup that was rightly left
        // alone can be told from one that was hidden again.
        f.Object("UI/Loading").GetComponent<ui::Canvas>()->SetSortingOrder(3);
        std::string before = caption->GetText();
        f.core->IsInternetConnected = c.connected;
        f.core->IsFirstAdRun = c.firstAdRun;
        f.windows->ShowLoadingAdPopup();
        EXPECT_EQ(LoadingShown(f), c.shows);
        if (!c.shows) {
            EXPECT_TRUE(f.IsHidden("UI/Loading"));
            EXPECT_EQ(f.SortingOrder("UI/Loading"), 3);
            EXPECT_EQ(caption->GetText(), before) << "the caption doesn't start";
        } else {
            EXPECT_NE(caption->GetText(), before) << "the caption steps at once";
        }
    }
}

TEST(WindowsManager, HidingAHiddenLoadingPopupStillStopsTheCaptionAndWritesItsValues) {
    ScreensFixture f;
    auto* caption = f.Object("UI/Loading/Caption").GetComponent<ui::TextMeshLabel>();
    f.RunFrames(1);
    // An order of 5 and input switched on do not belong to a hidden popup. The hide must overwrite
    // both, even though the alpha is 0 already.
    f.Object("UI/Loading").GetComponent<ui::Canvas>()->SetSortingOrder(5);
    f.Group("UI/Loading").SetBlocksInput(true);
    f.windows->HideLoadingAdPopup();
    EXPECT_TRUE(LoadingHidden(f));
    std::string stopped = caption->GetText();
    // Long enough for a running caption animation to change the text, so an unchanged text means
    // it has stopped.
    f.RunFor(3);
    EXPECT_EQ(caption->GetText(), stopped);
}

TEST(WindowsManager, ShowStartMenuHidesTheOtherContentGroupsOnlyWhenAsked) {
    for (bool hideAll : {false, true}) {
        ScreensFixture f;
        // At 0.5 a group is neither shown nor hidden, so an alpha that was left alone differs from
        // one set to 0 or 1. Input goes off for the other groups in both cases.
        f.SetAllContent(0.5f, true);
        f.windows->ShowStartMenu(hideAll);
        for (auto& path : kContentGroups) {
            if (path == "UI/Menu") {
                EXPECT_TRUE(f.IsShown(path));
            } else {
                EXPECT_EQ(f.Group(path).Alpha(), hideAll ? 0 : 0.5f) << path;
                EXPECT_FALSE(f.Group(path).BlocksInput()) << path;
            }
        }
    }
}

TEST(WindowsManager, HideStartMenuPutsTheMenuAtItsStartAtOnceWithoutItsSlideAction) {
    ScreensFixture f;
    OpenMainMenu(f);
    f.windows->ShowDescriptionScreen();
    // Stops partway through the menu's slide, whose end would open the description.
    f.RunFor(0.2);
    f.windows->HideStartMenu();
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
    EXPECT_EQ(f.Group("UI/Menu").Alpha(), 0);
    EXPECT_EQ(f.TakingInput(), Paths{});
    // Runs well past the point where the slide would have ended, so an action that was still
    // pending would have shown the description by now.
    f.RunFor(1.0);
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
    EXPECT_EQ(f.Group("UI/Description").Alpha(), 0) << "the stopped slide's action never ran";
    EXPECT_FALSE(f.Group("UI/Description").BlocksInput());
}

TEST(WindowsManager, WithoutAnAdsManagerClosesGoOnAtOnce) {
    ScreensFixture f;
    // The next step depends on this: with no ads manager in the scene and the fixture's own step
    // removed, nothing is left to hold a close back, so it completes within the call.
    ASSERT_EQ(f.core->AdsManager(), nullptr);
    f.windows->SetInterstitialStep(nullptr);
    f.windows->ShowPolicyScreen(nullptr);
    f.windows->HidePolicyScreen(false);
    EXPECT_TRUE(f.IsHidden("UI/Policy"));
    EXPECT_TRUE(f.IsShown("UI/Menu"));
}

// A long page opens at its top each time, wherever the last reader left it and even while it
// still glided from a fling when it closed.
TEST(LongPages, OpenAtTheirTopEachTime) {
    // The actions are wrapped in functions because the hide methods take different arguments, so a
    // plain member pointer would not fit all three pages.
    struct Case {
        const char* scroll;
        std::function<void(WindowsManager&)> open, close;
    } cases[] = {
        {"UI/Description/Scroll", [](WindowsManager& w) { w.ShowDescriptionScreen(); },
         [](WindowsManager& w) { w.HideDescriptionScreen(); }},
        {"UI/Help/Scroll", [](WindowsManager& w) { w.ShowHelpScreen(); },
         [](WindowsManager& w) { w.HideHelpScreen(nullptr); }},
        {"UI/Policy/Scroll", [](WindowsManager& w) { w.ShowPolicyScreen(nullptr); },
         [](WindowsManager& w) { w.HidePolicyScreen(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        ScreensFixture f;
        f.windows->ShowStartMenu(true);
        f.RunFor(1);
        auto& view = *f.Object(c.scroll).GetComponent<ui::ScrollView>();
        // Both passes share one fixture, so the second starts with the page already open from the
        // end of the first.
        for (bool gliding : {false, true}) {
            c.open(*f.windows);
            f.RunFor(1);
            // The plain pass leaves the page halfway. The gliding pass starts at the top so that
            // the drag has room to move the content.
            view.SetVerticalNormalizedPosition(gliding ? 1.0f : 0.5f);
            if (gliding) {
                // A fling upwards, let go: the content glides on towards its bottom, for longer
                // than the close and the reopening take.
                ui::PointerEventData drag;
                // The order matters: begin, move, run one frame while still held, then release.
                // The assertion on the velocity makes sure that the content really glides after
                // the release.
                view.OnBeginDrag(drag);
                drag.delta = {0, 400};
                view.OnDrag(drag);
                f.RunFrames(1);
                view.OnEndDrag(drag);
                ASSERT_GT(view.Velocity().y, 0);
            }
            f.RunFrames(1);
            // A 4000-high content in a 1000-high view leaves 3000 to scroll, so below 0.95 means
            // more than 150 away from the top. Without this the final check could pass on a page
            // that never moved.
            ASSERT_LT(view.VerticalNormalizedPosition(), 0.95f);
            c.close(*f.windows);
            // The loop body is empty because the call itself does the work. It also releases steps
            // that a continuation adds while it runs.
            while (f.FinishInterstitial()) {
            }
            // Covers the longest close, the description's: 0.1 s of pause and 0.5 s of slide.
            f.RunFor(0.6);
            c.open(*f.windows);
            // Leaves time for the menu and the page to slide, and for a leftover glide to carry
            // the content away from the top if it had not been stopped.
            f.RunFor(1.5);
            EXPECT_NEAR(view.VerticalNormalizedPosition(), 1, 0.001) << "gliding " << gliding;
        }
    }
}

}  // namespace

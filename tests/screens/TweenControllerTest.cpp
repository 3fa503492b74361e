/*
 * Checks the transitions behind the window changes: which window types move or fade, for how long,
 * and when the passed action runs. A test typically starts or stops a transition on the controller
 * held by Core, then reads positions or alphas after whole frames. The slides share the table
 * kSlides: forward runs from the start position to 0, back from 0 to the start position. Slides
 * and fades last 0.5 s, which is ten frames.
 */
#include "screens/TweenController.h"

#include <gtest/gtest.h>

#include "ScreensTestSupport.h"
#include "platform/tween/Tween.h"

using screenstest::ScreensFixture;

namespace {

TweenController& Tweens(ScreensFixture& f) {
    return *f.core->TweenController();
}

// The start is a coordinate on the axis that vertical picks and must equal the matching StartPos
// in the scene's TweenController; the rest position is 0.
struct Slide {
    WindowType type;
    std::string path;
    bool vertical;
    float start;
};
const Slide kSlides[] = {{WindowType::MainMenu, "UI/Menu", false, -1200},
                         {WindowType::Help, "UI/Help", true, -2400},
                         {WindowType::ModDescription, "UI/Description", false, 1200},
                         {WindowType::ModScreenshots, "UI/Screenshots", false, 1300}};

float Position(ScreensFixture& f, const Slide& s) {
    return s.vertical ? f.Y(s.path) : f.X(s.path);
}

// A finished tween that is still attached counts too; only those marked as removed are left out. A
// result of 1 after a replacement thus proves that the old one was removed and not left beside the
// new one.
int LiveTweens(ScreensFixture& f, const std::string& path) {
    int count = 0;
    for (auto* t : f.Object(path).GetComponents<tween::Tween>())
        count += t->IsRemoved() ? 0 : 1;
    return count;
}

TEST(TweenController, WindowTypesWithoutATransitionMoveNothingAndNeverRunTheirAction) {
    for (WindowType type : {WindowType::Policy, WindowType::Loading, WindowType::Disclaimer,
                            WindowType::Saving, WindowType::None, static_cast<WindowType>(42)}) {
        for (bool forward : {true, false}) {
            // A fresh fixture for each combination keeps a leftover tween from one type out of the
            // next check.
            ScreensFixture f;
            int ran = 0;
            Tweens(f).PlayTween(
                type, [&] { ++ran; }, forward);
            f.RunFor(1);
            EXPECT_EQ(ran, 0);
            for (const Slide& s : kSlides) {
                EXPECT_EQ(Position(f, s), 0) << s.path;
                EXPECT_EQ(LiveTweens(f, s.path), 0) << s.path;
            }
            EXPECT_EQ(LiveTweens(f, "UI/Language"), 0);
            EXPECT_EQ(LiveTweens(f, "UI/WatchAd"), 0);
        }
    }
}

TEST(TweenController, SlidesRunHalfASecondBetweenStartAndRestAndRunTheirActionOnce) {
    for (const Slide& s : kSlides) {
        for (bool forward : {true, false}) {
            ScreensFixture f;
            SCOPED_TRACE(s.path + (forward ? " forward" : " back"));
            int ran = 0;
            Tweens(f).PlayTween(
                s.type, [&] { ++ran; }, forward);
            float from = forward ? s.start : 0;
            float to = forward ? 0 : s.start;
            // Read before the first frame, so PlayTween itself must place the element. For the
            // menu going forward that is -1200 at once, -600 after 5 frames and 0 after 10.
            EXPECT_FLOAT_EQ(Position(f, s), from);
            f.RunFor(0.25);
            EXPECT_FLOAT_EQ(Position(f, s), (from + to) / 2);
            // Now at 0.45 s, nine frames: the action must still wait for the tenth, which ends the
            // slide.
            f.RunFor(0.2);
            EXPECT_EQ(ran, 0);
            f.RunFor(0.05);
            EXPECT_EQ(ran, 1);
            EXPECT_FLOAT_EQ(Position(f, s), to);
            f.RunFor(1);
            EXPECT_EQ(ran, 1);
            EXPECT_FLOAT_EQ(Position(f, s), to);
        }
    }
}

TEST(TweenController, AReplacedSlideNeverRunsItsActionAndTheNewOneRunsItsFullLength) {
    ScreensFixture f;
    std::vector<std::string> ran;
    Tweens(f).PlayTween(
        WindowType::MainMenu, [&] { ran.push_back("a"); }, false);
    f.RunFor(0.2);
    Tweens(f).PlayTween(
        WindowType::MainMenu, [&] { ran.push_back("b"); }, false);
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), 0) << "the new slide starts from the rest position";
    // The old slide had 0.3 s left, so if it still ran, its action would fire inside these 0.45 s.
    f.RunFor(0.45);
    EXPECT_TRUE(ran.empty());
    f.RunFor(0.05);
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
    f.RunFor(1);
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    EXPECT_EQ(LiveTweens(f, "UI/Menu"), 1) << "one slide on the element at a time";
}

TEST(TweenController, TheOfferPopupFadesInWhicheverDirectionIsAsked) {
    for (bool forward : {true, false}) {
        ScreensFixture f;
        int ran = 0;
        // A value between the ends shows that the fade starts from 0 and not from the current
        // alpha.
        f.Group("UI/WatchAd").SetAlpha(0.3f);
        Tweens(f).PlayTween(
            WindowType::WatchAd, [&] { ++ran; }, forward);
        EXPECT_EQ(f.Group("UI/WatchAd").Alpha(), 0);
        f.RunFor(0.25);
        EXPECT_NEAR(f.Group("UI/WatchAd").Alpha(), 0.5f, 1e-4);
        f.RunFor(0.25);
        EXPECT_EQ(f.Group("UI/WatchAd").Alpha(), 1);
        EXPECT_EQ(ran, 0) << "fades take no action";
    }
}

TEST(TweenController, TheLanguagePopupFadesInAndOutAndNeverRunsAnAction) {
    for (bool forward : {true, false}) {
        ScreensFixture f;
        int ran = 0;
        Tweens(f).PlayTween(
            WindowType::Language, [&] { ++ran; }, forward);
        EXPECT_EQ(f.Group("UI/Language").Alpha(), forward ? 0 : 1);
        f.RunFor(0.5);
        EXPECT_EQ(f.Group("UI/Language").Alpha(), forward ? 1 : 0);
        f.RunFor(0.5);
        EXPECT_EQ(ran, 0);
    }
}

TEST(TweenController, AReplacedFadeStopsWhereTheNewOneTakesOver) {
    ScreensFixture f;
    Tweens(f).PlayTween(WindowType::Language, nullptr, true);
    f.RunFor(0.2);
    // At 0.2 s the first fade is near 0.4, yet the new one starts from 1. Were both alive, the old
    // would push the alpha up while the new brings it down, and the 0.5 at half time would not be
    // certain.
    Tweens(f).PlayTween(WindowType::Language, nullptr, false);
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 1);
    f.RunFor(0.25);
    EXPECT_NEAR(f.Group("UI/Language").Alpha(), 0.5f, 1e-4);
    f.RunFor(0.25);
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 0);
    EXPECT_EQ(LiveTweens(f, "UI/Language"), 1);
}

TEST(TweenController, StoppingASlidePutsItAtItsStartWithoutItsAction) {
    for (const Slide& s : {kSlides[0], kSlides[1]}) {
        ScreensFixture f;
        int ran = 0;
        Tweens(f).PlayTween(
            s.type, [&] { ++ran; }, true);
        f.RunFor(0.2);
        Tweens(f).StopTween(s.type);
        // The stop does not finish the slide: it was heading for 0, and the element goes to its
        // start position within the call.
        EXPECT_FLOAT_EQ(Position(f, s), s.start) << s.path;
        f.RunFor(1);
        EXPECT_FLOAT_EQ(Position(f, s), s.start) << s.path;
        EXPECT_EQ(ran, 0) << s.path;
    }
}

TEST(TweenController, StopTweenLeavesTheDescriptionAndScreenshotsSlidesRunning) {
    // 0.2 s and 0.3 s make up the full 0.5 s, so arriving at 0 with the action run once means that
    // StopTween neither halted nor delayed the slide.
    for (const Slide& s : {kSlides[2], kSlides[3]}) {
        ScreensFixture f;
        int ran = 0;
        Tweens(f).PlayTween(
            s.type, [&] { ++ran; }, true);
        f.RunFor(0.2);
        Tweens(f).StopTween(s.type);
        f.RunFor(0.3);
        EXPECT_FLOAT_EQ(Position(f, s), 0) << s.path;
        EXPECT_EQ(ran, 1) << s.path;
    }
}

TEST(TweenController, StoppingTheLanguageFadeJumpsToItsEnd) {
    ScreensFixture f;
    Tweens(f).PlayTween(WindowType::Language, nullptr, true);
    f.RunFor(0.1);
    Tweens(f).StopTween(WindowType::Language);
    // After 0.1 s the fade would be near 0.2; 1 is its end value. Stopping the menu or help slide
    // goes the other way, to the start.
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 1);
}

TEST(TweenController, StopTweenBeforeAnyTransitionChangesNothing) {
    ScreensFixture f;
    // 0.4 is neither end of a fade, so a write of 0 or 1 would show.
    f.Group("UI/Language").SetAlpha(0.4f);
    for (WindowType type : {WindowType::MainMenu, WindowType::Help, WindowType::Language})
        Tweens(f).StopTween(type);
    EXPECT_EQ(f.X("UI/Menu"), 0);
    EXPECT_EQ(f.Y("UI/Help"), 0);
    EXPECT_EQ(f.Group("UI/Language").Alpha(), 0.4f);
}

TEST(TweenController, SetPositionToTargetPlacesAnElementAndIgnoresNone) {
    ScreensFixture f;
    Tweens(f).SetPositionToTarget(&f.Object("UI/Help"), 10, -20, 5);
    EXPECT_FLOAT_EQ(f.X("UI/Help"), 10);
    EXPECT_FLOAT_EQ(f.Y("UI/Help"), -20);
    Tweens(f).SetPositionToTarget(nullptr, 1, 2, 3);
    EXPECT_FLOAT_EQ(f.X("UI/Help"), 10) << "no element: nothing moves";
    EXPECT_FLOAT_EQ(f.Y("UI/Help"), -20);
    // Placing one element must not move the others, and neither may the call with null.
    for (const Slide& s : kSlides) {
        if (s.path != "UI/Help") {
            EXPECT_EQ(Position(f, s), 0) << s.path;
        }
    }
}

}  // namespace

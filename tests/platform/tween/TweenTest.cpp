/*
 * Drives position and alpha tweens frame by frame and checks the values they write, when their
 * finished listeners run, and what happens when they are disabled, removed or destroyed midway.
 * The fixture loads one scene and steps the engine by 0.1 s a frame, so the value after a given
 * number of frames can be worked out by hand. Listeners count into local variables, which have to
 * outlive the frames run in the test.
 */
#include <gtest/gtest.h>

#include "../ui/UiTestSupport.h"
#include "platform/tween/AlphaTween.h"
#include "platform/tween/PositionTween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScreenGroup.h"

namespace {

using tween::AlphaTween;
using tween::PositionTween;
using tween::Tween;
using ui::Layout;

// 0.1 s frames; a menu that rests at (0, 0, 0) and slides in from (600, 0, 0).
struct Tweens : uitest::UiFixture {
    Tweens() {
        Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Menu", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             "components": [{"type": "ScreenGroup"}, {"type": "Image"}]},
            {"name": "Badge", "components": [{"type": "Image"}, {"type": "Image"}]}]}])");
        // Owned by the scene, so neither this pointer nor X() may be used once a test has
        // destroyed the menu.
        menu = Scene().Find("UI/Menu");
    }
    // With the default 0.5 s the slide takes five frames of 120 units each. The tween is already
    // playing when it is returned, so listeners have to be set before the next frame.
    PositionTween& Slide(float duration = 0.5f) {
        auto& t = PositionTween::AddTo(*menu);
        t.from = {600, 0, 0};
        t.to = {0, 0, 0};
        t.SetDuration(duration);
        t.Play(true);
        return t;
    }
    float X() const { return Layout::GetLocalPosition(*menu).x; }
    engine::GameObject* menu = nullptr;
};

TEST_F(Tweens, SlideRunsLinearlyOverItsDurationAndFinishesOnce) {
    auto& slide = Slide();
    int finished = 0;
    slide.SetOnFinished([&] { ++finished; });
    EXPECT_FLOAT_EQ(X(), 600) << "Play applies the start at once";
    const float expected[] = {480, 360, 240, 120, 0};
    for (float x : expected) {
        // Checked before each of the five frames, so a listener that runs a frame early fails
        // here.
        EXPECT_EQ(finished, 0);
        engine.RunFrame();
        EXPECT_NEAR(X(), x, 1e-3);
    }
    EXPECT_EQ(finished, 1) << "finished in the frame that reached the end: 0.5 s of game time";
    EXPECT_TRUE(slide.IsFinished());
    EXPECT_FALSE(slide.IsEnabled());
    for (int i = 0; i < 5; ++i)
        engine.RunFrame();
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(X(), 0) << "a finished tween stays at its end";
}

TEST_F(Tweens, BackwardPlayAndZeroDuration) {
    auto& back = Slide();
    back.Play(false);
    engine.RunFrame();
    // Played backward the slide starts at its end, 0, and one frame of five brings it 120 towards
    // 600.
    EXPECT_NEAR(X(), 120, 1e-3);
    back.Remove();
    engine.RunFrame();
    auto& instant = Slide(0);
    int finished = 0;
    instant.AddOnFinished([&] { ++finished; });
    engine.RunFrame();
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_EQ(finished, 1);
}

TEST_F(Tweens, DisabledOrRemovedTweensStopWhereTheyAreAndNeverFinish) {
    auto& stopped = Slide();
    int finished = 0;
    stopped.SetOnFinished([&] { ++finished; });
    engine.RunFrame();
    stopped.SetEnabled(false);
    for (int i = 0; i < 10; ++i)
        engine.RunFrame();
    EXPECT_NEAR(X(), 480, 1e-3);
    EXPECT_EQ(finished, 0);

    // Replacing a slide: the old one is removed in the same frame and its listener never runs.
    stopped.SetEnabled(true);
    stopped.Remove();
    EXPECT_EQ(Tween::Find<PositionTween>(*menu), nullptr);
    auto& next = Slide();
    EXPECT_EQ(Tween::Find<PositionTween>(*menu), &next);
    int nextFinished = 0;
    next.SetOnFinished([&] { ++nextFinished; });
    // Five frames finish the new slide; the sixth would show a second call.
    for (int i = 0; i < 6; ++i)
        engine.RunFrame();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(nextFinished, 1);
    EXPECT_EQ(menu->GetComponents<PositionTween>().size(), 1u) << "the removed one is gone";
}

TEST_F(Tweens, FinishedListenerMayDetachItselfAndStartTheNextTween) {
    auto& first = Slide();
    int runs = 0;
    first.SetOnFinished([&] {
        ++runs;
        // The lambda goes on using its captures after this line, so the tween has to keep the
        // callable alive until the call returns, even though it is being cleared.
        first.ClearOnFinished();
        first.Remove();
        auto& back = PositionTween::AddTo(*menu);
        back.from = {0, 0, 0};
        back.to = {-600, 0, 0};
        back.SetDuration(0.2f);
        back.Play(true);
    });
    for (int i = 0; i < 5; ++i)
        engine.RunFrame();
    EXPECT_EQ(runs, 1);
    engine.RunFrame();  // the new tween starts with the next frame's steps
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_NEAR(X(), -600, 1e-3);
    EXPECT_EQ(runs, 1);
}

TEST_F(Tweens, AlphaTweenDrivesTheScreenGroupElseTheGraphics) {
    auto& fade = AlphaTween::AddTo(*menu);
    fade.from = 0;
    fade.to = 1;
    fade.SetDuration(0.5f);
    fade.Play(true);
    engine.RunFrame();
    engine.RunFrame();
    // Two frames of 0.1 s out of 0.5 s give 0.4.
    EXPECT_NEAR(Get<ui::ScreenGroup>("UI/Menu").Alpha(), 0.4f, 1e-5);
    EXPECT_FLOAT_EQ(Get<ui::Image>("UI/Menu").GetAlpha(), 1)
        << "the group takes the fade, not the image";
    fade.JumpToEnd();
    EXPECT_FLOAT_EQ(Get<ui::ScreenGroup>("UI/Menu").Alpha(), 1);
    EXPECT_TRUE(fade.IsFinished());

    // The badge has two images and no group, so both images have to take the fade: one frame of
    // 0.2 s leaves them at 0.5.
    engine::GameObject* badge = Scene().Find("UI/Badge");
    auto& out = AlphaTween::AddTo(*badge);
    out.from = 1;
    out.to = 0;
    out.SetDuration(0.2f);
    out.Play(true);
    engine.RunFrame();
    for (ui::Image* image : badge->GetComponents<ui::Image>())
        EXPECT_NEAR(image->GetAlpha(), 0.5f, 1e-5);
}

TEST_F(Tweens, ATweenWhoseElementIsDestroyedStops) {
    auto& slide = Slide();
    // The reference dangles once the menu is destroyed, so the handle is what tells whether the
    // tween is still there.
    engine::Handle<PositionTween> handle(&slide);
    int finished = 0;
    slide.SetOnFinished([&] { ++finished; });
    engine.RunFrame();
    Scene().Destroy(*menu);
    for (int i = 0; i < 10; ++i)
        engine.RunFrame();
    EXPECT_FALSE(handle.IsAlive());
    EXPECT_EQ(finished, 0);
}

}  // namespace

// The sprite-frame animator: start, frame changes on the engine's clock (0.1 s a frame here),
// stopping, and a restart of a disabled animator.

#include "platform/ui/SpriteFrameAnimator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/UiTestSupport.h"

namespace {

struct Animator : uitest::UiFixture {
    Animator() {
        Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
                   {"name": "I", "components": [{"type": "Image"}]}]}])");
        image = Scene().Find("UI/I")->GetComponent<ui::Image>();
        for (int i = 0; i < 3; ++i) {
            // Each frame differs in name and in size, "f0" at 10 x 20 up to "f2" at 12 x 22, so a
            // test can tell which one is shown by either.
            frames.push_back(ui::Sprite::FromTexture(
                std::make_shared<render::Texture>(10 + i, 20 + i, 'f' + std::to_string(i))));
        }
    }
    std::string Shown() const { return image->GetSprite().name; }
    // The frame shown after each of `count` frames.
    std::vector<std::string> Run(int count) {
        std::vector<std::string> shown;
        for (int i = 0; i < count; ++i) {
            engine.RunFrame();
            shown.push_back(Shown());
        }
        return shown;
    }

    // Borrowed from the loaded scene, which owns the component.
    ui::Image* image = nullptr;
    std::vector<ui::Sprite> frames;
};

// The time past the gap is not carried over. The first change comes at 0.3 s, and the next ones at
// 0.6 s and 0.9 s. Keeping the spare 0.05 s would bring the third change forward to 0.8 s. After
// the last frame the sequence wraps to the first.
TEST_F(Animator, ShowsEachFrameInTurnOnceTheGapHasPassed) {
    auto& animator = ui::SpriteFrameAnimator::Start(*image, frames, 0.25f, false);
    EXPECT_EQ(&animator.GetGameObject(), Scene().Find("UI/I")) << "attached to the image's object";
    EXPECT_EQ(Shown(), "f0");
    // More than 0.25 s has passed after three frames: 0.3 s.
    EXPECT_EQ(Run(9),
              (std::vector<std::string>{"f0", "f0", "f1", "f1", "f1", "f2", "f2", "f2", "f0"}));
    EXPECT_EQ(Scene().Find("UI/I")->Rect().sizeDelta, (ui::Vec2{100, 100})) << "no native size";
}

TEST_F(Animator, NativeSizeFitsTheRectangleToEachFrame) {
    ui::SpriteFrameAnimator::Start(*image, frames, 0.05f, true);
    // The first frame's size is applied by Start itself, before a frame has run.
    EXPECT_EQ(Scene().Find("UI/I")->Rect().sizeDelta, (ui::Vec2{10, 20}));
    Run(1);
    EXPECT_EQ(Scene().Find("UI/I")->Rect().sizeDelta, (ui::Vec2{11, 21}));
}

TEST_F(Animator, ADisabledAnimatorLeavesTheImageAloneEvenWhenStartedAgain) {
    auto& animator = ui::SpriteFrameAnimator::Start(*image, frames, 0.05f, false);
    Run(1);
    ASSERT_EQ(Shown(), "f1");
    animator.SetEnabled(false);
    EXPECT_EQ(Run(3), (std::vector<std::string>{"f1", "f1", "f1"}));

    // Both orders of the new list differ from what is on screen, so a change to either sprite
    // while disabled would be seen.
    std::vector<ui::Sprite> others = {frames[2], frames[0]};
    auto& again = ui::SpriteFrameAnimator::Start(*image, others, 0.05f, false);
    EXPECT_EQ(&again, &animator) << "one animator per object";
    EXPECT_FALSE(again.IsEnabled());
    EXPECT_EQ(again.Frames().size(), 2u) << "the frames are replaced";
    EXPECT_EQ(Run(2), (std::vector<std::string>{"f1", "f1"}));
    again.SetEnabled(true);
    // The restart also put the sequence back to its first entry, "f2". One frame of 0.1 s exceeds
    // the 0.05 s gap, so it moves on to the second entry, "f0"; continuing from the old position
    // would have wrapped to "f2".
    EXPECT_EQ(Run(1), (std::vector<std::string>{"f0"}));
}

}  // namespace

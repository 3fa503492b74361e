// A button's look follows its state: hover, press and disabled tints, cross-faded.

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "UiTestSupport.h"
#include "platform/ui/Image.h"

namespace {

using ui::Button;
using ui::Color;

// Two buttons side by side on the 1000 x 2000 screen; the left one cross-fades over 0.4 s (four of
// the fixture's frames), the right one tints its label rather than itself.
constexpr const char* kScene = R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Left", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "color": [0.5, 0.5, 0.5, 1]},
                    {"type": "Button", "colors": {"highlightedColor": [1.2, 1.2, 1.2, 1],
                                                  "pressedColor": [0.5, 0.5, 0.5, 1],
                                                  "fadeDuration": 0.4}}]},
    {"name": "Right", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button", "targetGraphic": "UI/Right/Icon",
                                        "colors": {"fadeDuration": 0}}],
     "children": [{"name": "Icon", "components": [{"type": "Image", "raycastTarget": false}]}]},
    {"name": "Flat", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [10, 10]},
     "components": [{"type": "Image"}, {"type": "Button", "transition": "none"}]}]}])";

struct ButtonLook : uitest::UiFixture {
    void SetUp() override { Load(kScene); }
    // The drawn colour of the graphic's first vertex.
    ui::Color32 Drawn(const std::string& path) {
        return Get<ui::Image>(path).GetMesh().GetVertex(0).color;
    }
    static ui::Color32 Grey(float v, float a = 1) { return ui::Color32::From({v, v, v, a}); }
    ui::EventSystem& Events() { return runtime->Events(); }
};

TEST_F(ButtonLook, HoverPressAndDisabledEachTintTheButton) {
    Button& left = Get<Button>("UI/Left");
    EXPECT_EQ(Drawn("UI/Left"), Grey(0.5f));
    Events().PointerMove({250, 1000});  // a mouse comes over it, seen in the next layout pass
    for (int i = 0; i < 5; ++i)
        engine.RunFrame();
    EXPECT_EQ(left.CurrentState(), Button::State::Highlighted);
    EXPECT_EQ(Drawn("UI/Left"), Grey(0.6f));
    Events().PointerDown({250, 1000});
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    EXPECT_EQ(left.CurrentState(), Button::State::Pressed);
    EXPECT_EQ(Drawn("UI/Left"), Grey(0.25f));
    // Dragged off while held: no longer pressed, and the release there is no click.
    int clicks = 0;
    left.AddListener([&] { ++clicks; });
    Events().PointerMove({750, 1000});
    engine.RunFrame();
    EXPECT_EQ(left.CurrentState(), Button::State::Normal);
    Events().PointerUp({750, 1000});
    EXPECT_EQ(clicks, 0);
    left.SetInteractable(false);
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    EXPECT_EQ(left.CurrentState(), Button::State::Disabled);
    EXPECT_EQ(Drawn("UI/Left"), Grey(0.3f, 0.5f));
}

TEST_F(ButtonLook, AChangeOfStateCrossFades) {
    Events().PointerMove({250, 1000});
    engine.RunFrame();  // the hover is seen in this frame's layout pass
    engine.RunFrame();
    engine.RunFrame();  // 0.2 s into the fade of 0.4 s: halfway from 1 to 1.2
    EXPECT_EQ(Drawn("UI/Left"), Grey(0.55f));
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_EQ(Drawn("UI/Left"), Grey(0.6f));
}

TEST_F(ButtonLook, AFingersTapPressesAndLeavesNothingHighlighted) {
    Events().PointerDown({750, 1000});
    engine.RunFrame();
    // No fade: the label shows the press at once, the button's own image is left alone.
    EXPECT_EQ(Drawn("UI/Right/Icon"), Grey(0.72f));
    EXPECT_EQ(Drawn("UI/Right"), Grey(1));
    Events().PointerUp({750, 1000});
    engine.RunFrame();
    EXPECT_EQ(Drawn("UI/Right/Icon"), Grey(1));
    Events().Tap({750, 1000});
    engine.RunFrame();
    EXPECT_EQ(Get<Button>("UI/Right").CurrentState(), Button::State::Normal);
    EXPECT_EQ(Events().Hovered(), nullptr);
}

TEST_F(ButtonLook, AMouseThatLeavesTheWindowLeavesTheButton) {
    Events().PointerMove({250, 1000});
    engine.RunFrame();
    EXPECT_EQ(Get<Button>("UI/Left").CurrentState(), Button::State::Highlighted);
    Events().PointerLeft();
    engine.RunFrame();
    EXPECT_EQ(Get<Button>("UI/Left").CurrentState(), Button::State::Normal);
}

TEST_F(ButtonLook, APressedButtonThatGoesAwayComesBackNormal) {
    Events().PointerDown({750, 1000});
    Scene().Find("UI/Right")->SetActive(false);
    Scene().Find("UI/Right")->SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(Get<Button>("UI/Right").CurrentState(), Button::State::Normal);
    EXPECT_EQ(Drawn("UI/Right/Icon"), Grey(1));
}

TEST_F(ButtonLook, ATransitionOfNoneLeavesTheGraphicAlone) {
    Events().PointerDown({2, 2});
    engine.RunFrame();
    EXPECT_EQ(Get<Button>("UI/Flat").CurrentState(), Button::State::Pressed);
    EXPECT_EQ(Drawn("UI/Flat"), Grey(1));
}

}  // namespace

namespace {

// A fade interrupted half way by a new state starts from the colour on screen, not from the
// colour it was heading for nor from the start of the first fade, and takes its whole duration
// again: checked in every frame after the interruption, not only at the end. The left button
// fades over four frames; the hover is half way (tint 1.1 on grey 0.5) when the new state comes.
// A pointer's move is seen in the next frame's layout, so the hover fades on for one frame more.
TEST_F(ButtonLook, AnInterruptedFadeStartsFromTheColourOnScreen) {
    const struct {
        const char* name;
        std::function<void(ButtonLook&)> interrupt;
        int seenAfter;      // frames before the button sees its new state
        float tint, alpha;  // the new state's
    } cases[] = {
        {"a press",
         [](ButtonLook& t) {
             t.Events().PointerDown({250, 1000});
         },
         0, 0.5f, 1},
        {"disabled", [](ButtonLook& t) { t.Get<Button>("UI/Left").SetInteractable(false); }, 0,
         0.6f, 0.5f},
        {"the pointer leaving",
         [](ButtonLook& t) {
             t.Events().PointerMove({750, 1000});
         },
         1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene().Clear();
        Load(kScene);
        Events().PointerMove({250, 1000});
        for (int i = 0; i < 3; ++i)
            engine.RunFrame();
        ASSERT_EQ(Drawn("UI/Left"), Grey(0.55f)) << "half way through the hover's fade";
        c.interrupt(*this);
        const float from = 1.1f + 0.05f * static_cast<float>(c.seenAfter);
        for (int frame = 0; frame <= c.seenAfter + 4; ++frame) {
            const float k = static_cast<float>(std::max(frame - c.seenAfter, 0)) / 4;
            const float tint = frame < c.seenAfter ? 1.1f + 0.05f * static_cast<float>(frame)
                                                   : from + (c.tint - from) * k;
            const float alpha = 1 + (c.alpha - 1) * k;
            const ui::Color32 drawn = Drawn("UI/Left");
            SCOPED_TRACE("frame " + std::to_string(frame) + " after the interruption");
            EXPECT_NEAR(drawn.r, 0.5f * tint * 255, 1);
            EXPECT_NEAR(drawn.a, alpha * 255, 1);
            engine.RunFrame();
        }
        EXPECT_EQ(Drawn("UI/Left"), Grey(0.5f * c.tint, c.alpha)) << "and rests there";
        Events().PointerUp({750, 1000});
        Events().PointerLeft();
    }
}

}  // namespace

// A button's look follows its state: hover, press and disabled tints, cross-faded.

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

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

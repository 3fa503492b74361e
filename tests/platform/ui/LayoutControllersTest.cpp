#include "platform/ui/LayoutControllers.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

using ui::Rect;

struct Controllers : uitest::UiFixture {
    Rect Placed(const std::string& path) { return ui::Layout::Place(*Scene().Find(path)).rect; }
};

// A 500 x 1000 layout on the 1000 x 2000 screen: two pixels a unit. The content root is inset by a
// safe area of 50 units at the bottom; the banner has a canvas of its own at one pixel a unit.
constexpr const char* kBannerScene = R"([
  {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [500, 1000]}], "children": [
    {"name": "Safe", "rect": {"anchorMin": [0, 0.05], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "BottomBarInset"}], "children": [
      {"name": "Dim", "rect": {"anchorMin": [0.2, 0.2], "anchorMax": [0.8, 0.8], "sizeDelta": [0, 0]},
       "components": [{"type": "FillScreen"}]}]}]},
  {"name": "Banner", "components": [{"type": "Canvas"}], "children": [
    {"name": "Bar", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 300]},
     "components": [{"type": "BottomBar"}]}]}])";

TEST_F(Controllers, ContentRisesAboveAShownBottomBarAndGoesBackWhenItGoes) {
    Load(kBannerScene);
    // The bar reaches 300 px = 150 units up; the safe area alone ends at 50.
    EXPECT_EQ(Placed("UI/Safe"), (Rect{0, 150, 500, 850}));
    engine::GameObject& bar = *Scene().Find("Banner/Bar");
    struct Step {
        const char* what;
        std::function<void()> change;
        Rect safe;
    } steps[] = {
        {"hidden by its group",
         [&] { bar.AddComponent<ui::ScreenGroup>()->SetAlpha(0); },
         {0, 50, 500, 950}},
        {"shown again",
         [&] { bar.GetComponent<ui::ScreenGroup>()->SetAlpha(1); },
         {0, 150, 500, 850}},
        {"lower than the safe area's edge",
         [&] { bar.Rect().sizeDelta.y = 60; },
         {0, 50, 500, 950}},
        {"taller", [&] { bar.Rect().sizeDelta.y = 400; }, {0, 200, 500, 800}},
        {"gone", [&] { Scene().Destroy(bar); }, {0, 50, 500, 950}},
    };
    for (const Step& step : steps) {
        step.change();
        engine.RunFrame();  // a destroyed bar goes at the end of this frame
        engine.RunFrame();
        EXPECT_EQ(Placed("UI/Safe"), step.safe) << step.what;
    }
}

TEST_F(Controllers, AFilledScreenIgnoresItsParentsRectangle) {
    Load(kBannerScene);
    EXPECT_EQ(Placed("UI/Safe/Dim"), (Rect{0, 0, 500, 1000}));
    // A parent that moves and shrinks changes nothing.
    Scene().Find("UI/Safe")->Rect().anchorMin = {0.3f, 0.3f};
    engine.RunFrame();
    EXPECT_EQ(Placed("UI/Safe/Dim"), (Rect{0, 0, 500, 1000}));
}

TEST_F(Controllers, ABottomEdgeRestsAboveTheHighestActiveElement) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, -100]},
         "components": [{"type": "BottomEdgeAbove", "elements": ["UI/Low", "UI/High"], "spacing": 20, "margin": 40}]},
        {"name": "Low", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 40], "sizeDelta": [0, 100]}},
        {"name": "High", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 180], "sizeDelta": [0, 100]}}]}])");
    // The top edge stays at the screen's top whatever happens at the bottom.
    EXPECT_EQ(Placed("UI/List"), (Rect{0, 300, 1000, 1700}));
    Scene().Find("UI/High")->SetActive(false);
    engine.RunFrame();
    EXPECT_EQ(Placed("UI/List"), (Rect{0, 160, 1000, 1840}));
    Scene().Find("UI/Low")->SetActive(false);
    engine.RunFrame();
    EXPECT_EQ(Placed("UI/List"), (Rect{0, 40, 1000, 1960}));
    Scene().Find("UI/High")->SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(Placed("UI/List"), (Rect{0, 300, 1000, 1700}));
}

// The fixed font's glyphs are 10 wide at size 20: "Wait" is 40, each dot 10 more.
TEST_F(Controllers, TrailingDotsHangSoTheWordStaysCentred) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "rect": {"sizeDelta": [400, 100]}, "children": [
          {"name": "Caption", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           "components": [{"type": "TextMeshLabel", "fontSize": 20, "alignment": "middleLeft", "text": "Wait"},
                          {"type": "HangingPunctuation"}]}]}]}])");
    auto& label = Get<ui::TextMeshLabel>("UI/Panel/Caption");
    const float centre = Placed("UI/Panel").Center().x;
    for (const char* text : {"Wait", "Wait.", "Wait..", "Wait...", "Wait\u2026", "Wait"}) {
        label.SetText(text);
        engine.RunFrame();
        const ui::CharacterInfo& w = label.Characters().front();
        const float left = ui::Layout::Place(label.GetGameObject()).pivotPoint.x + w.box.x;
        EXPECT_FLOAT_EQ(left, centre - 20) << text;
    }
}

}  // namespace

#include "platform/ui/ScrollIndicator.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScrollView.h"

namespace {

// A 200-unit viewport over 800 units of content (a quarter in view), and one over content that
// fits; each with an indicator. Frames are 0.1 s.
constexpr const char* kScene = R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
  {"name": "View", "rect": {"sizeDelta": [300, 200]},
   "components": [{"type": "ScrollView", "content": "UI/View/Long", "inertia": false}],
   "children": [
     {"name": "Long", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 800]}},
     {"name": "Bar", "components": [{"type": "Image", "color": [1, 1, 1, 0]},
        {"type": "ScrollIndicator", "scrollView": "UI/View", "minLength": 20, "shownAlpha": 0.5,
         "holdSeconds": 0.5, "fadeSeconds": 0.2}]}]},
  {"name": "Fits", "rect": {"sizeDelta": [300, 200]},
   "components": [{"type": "ScrollView", "content": "UI/Fits/Short"}],
   "children": [
     {"name": "Short", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 150]}},
     {"name": "Bar", "components": [{"type": "Image", "color": [1, 1, 1, 0]},
        {"type": "ScrollIndicator", "scrollView": "UI/Fits"}]}]}]}])";

struct Indicator : uitest::UiFixture {
    float Alpha(const char* bar) { return Get<ui::Image>(bar).GetAlpha(); }
    ui::Rect BarRect() {
        ui::Rect bar = ui::Layout::Place(*Scene().Find("UI/View/Bar")).rect;
        ui::Rect view = ui::Layout::Place(*Scene().Find("UI/View")).rect;
        return {bar.x - view.x, bar.y - view.y, bar.width, bar.height};  // within the view
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame();
    }
};

TEST_F(Indicator, ShowsWhileMoreLiesBelowAndWhileMovingAndNeverForContentThatFits) {
    Load(kScene);
    auto& view = Get<ui::ScrollView>("UI/View");
    Frames(3);
    // At the top: shown, a quarter of the track long, at its top, along the right edge.
    EXPECT_FLOAT_EQ(Alpha("UI/View/Bar"), 0.5f);
    EXPECT_EQ(BarRect(), (ui::Rect{300 - 6 - 8, 150, 8, 50}));
    EXPECT_FLOAT_EQ(Alpha("UI/Fits/Bar"), 0) << "nothing to scroll";

    // Half way down: more below, still shown, half way along the track.
    view.SetVerticalNormalizedPosition(0.5f);
    Frames(10);
    EXPECT_FLOAT_EQ(Alpha("UI/View/Bar"), 0.5f);
    EXPECT_EQ(BarRect(), (ui::Rect{286, 75, 8, 50}));

    // At the bottom: shown while it moved there, then gone after the hold and the fade.
    view.SetVerticalNormalizedPosition(0);
    Frames(2);
    EXPECT_FLOAT_EQ(Alpha("UI/View/Bar"), 0.5f);
    EXPECT_EQ(BarRect(), (ui::Rect{286, 0, 8, 50}));
    Frames(8);
    EXPECT_FLOAT_EQ(Alpha("UI/View/Bar"), 0);
    EXPECT_FALSE(Get<ui::ScrollIndicator>("UI/View/Bar").IsShowing());

    // A wheel notch up moves it: it comes back.
    ui::PointerEventData notch;
    notch.scrollDelta = 1;
    view.OnScroll(notch);
    Frames(2);
    EXPECT_GT(Alpha("UI/View/Bar"), 0);
    EXPECT_TRUE(Get<ui::ScrollIndicator>("UI/View/Bar").IsShowing());

    // Content that fits shows none, even when a wheel or a drag nudges it.
    Get<ui::ScrollView>("UI/Fits").OnScroll(notch);
    Get<ui::ScrollView>("UI/Fits").SetVerticalNormalizedPosition(0.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(Alpha("UI/Fits/Bar"), 0);
    EXPECT_FALSE(Get<ui::ScrollIndicator>("UI/Fits/Bar").IsShowing());
}

TEST_F(Indicator, AVeryLongPageKeepsABarLongEnoughToSee) {
    Load(kScene);
    Scene().Find("UI/View/Long")->Rect().sizeDelta.y = 100000;
    Frames(2);
    EXPECT_FLOAT_EQ(BarRect().height, 20);
    EXPECT_FLOAT_EQ(BarRect().YMax(), 200);
}

}  // namespace

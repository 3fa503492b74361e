/*
 * Checks the arithmetic that turns anchors, sizes and pivots into rectangles, and the screen state
 * that canvases take their scale from. The plain tests feed tables of numbers to Layout and
 * Screen, while the fixture ones load a small JSON scene, find objects by path and read back where
 * they land. Lengths inside a canvas are in layout units and become pixels through its scale
 * factor, with y growing upward from the bottom-left corner. Screen is reached through static
 * calls, so a size or safe area set here is not tied to one test's objects.
 */
#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace {

using engine::RectTransform;
using ui::Layout;
using ui::Rect;
using ui::Vec2;

// The pivot is both the point that the position moves and the point that the size extends around,
// so changing it alone shifts the resulting rectangle.
RectTransform Make(Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size, Vec2 pivot) {
    RectTransform t;
    t.anchorMin = anchorMin;
    t.anchorMax = anchorMax;
    t.anchoredPosition = position;
    t.sizeDelta = size;
    t.pivot = pivot;
    return t;
}

// Size is the anchor span plus sizeDelta, and the pivot point is then placed relative to the
// anchors. For "inset" the span is 400 x 800, less 20 and 40 gives 380 x 760, and centred on (300,
// 600) that starts at (110, 220). For "top bar" both y anchors lie at 1000 and the pivot is the
// top edge, so the 100 high bar hangs down to 900.
TEST(Layout, ChildRectFollowsAnchorsPositionSizeAndPivot) {
    const Rect parent{100, 200, 400, 800};
    struct Case {
        const char* what;
        RectTransform t;
        Rect expected;
    } cases[] = {
        {"centred",
         Make({.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {.5f, .5f}),
         {250, 575, 100, 50}},
        {"moved",
         Make({.5f, .5f}, {.5f, .5f}, {10, -20}, {100, 50}, {.5f, .5f}),
         {260, 555, 100, 50}},
        {"stretched", Make({0, 0}, {1, 1}, {0, 0}, {0, 0}, {.5f, .5f}), {100, 200, 400, 800}},
        {"inset", Make({0, 0}, {1, 1}, {0, 0}, {-20, -40}, {.5f, .5f}), {110, 220, 380, 760}},
        {"top bar", Make({0, 1}, {1, 1}, {0, 0}, {0, 100}, {.5f, 1}), {100, 900, 400, 100}},
        {"pivot corner", Make({0, 0}, {0, 0}, {5, 5}, {10, 10}, {0, 0}), {105, 205, 10, 10}},
        {"bottom half", Make({0, 0}, {1, .5f}, {0, 0}, {0, 0}, {.5f, .5f}), {100, 200, 400, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layout::ChildRect(parent, c.t), c.expected) << c.what;
}

struct LayoutScene : uitest::UiFixture {};

// An anchored position is measured from the anchors, a local one from the parent's pivot. They
// differ for "Corner", whose anchors are in the parent's corner, and agree for "Full", whose
// anchors surround the pivot evenly.
TEST_F(LayoutScene, LocalPositionIsRelativeToTheParentsPivotWhateverTheAnchors) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Screen", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, "children": [
            {"name": "Corner", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [50, 50],
                                        "sizeDelta": [100, 100]}},
            {"name": "Full", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}]}]}])");
    engine::GameObject& corner = *Scene().Find("UI/Screen/Corner");
    engine::GameObject& full = *Scene().Find("UI/Screen/Full");
    // The screen's pivot is its centre (500, 1000); the corner's centre is at (50, 50).
    EXPECT_EQ(Layout::GetLocalPosition(corner), (ui::Vec3{-450, -950, 0}));
    EXPECT_EQ(Layout::GetLocalPosition(full), (ui::Vec3{0, 0, 0}));
    // A slide puts a screen out of view and back to rest: (0, 0, 0) is the rest position.
    Layout::SetLocalPosition(full, {1200, 0, 7});
    // The depth of 7 has no place in the two-dimensional anchored position, which takes x and y
    // only.
    EXPECT_EQ(full.Rect().anchoredPosition, (Vec2{1200, 0}));
    EXPECT_EQ(Layout::Place(full).rect, (Rect{1200, 0, 1000, 2000}));
    // Local zero is not anchored zero here: with anchors at (0, 0), the object needs an offset of
    // (500, 1000) to bring its centre onto the parent's pivot.
    Layout::SetLocalPosition(corner, {0, 0, 0});
    EXPECT_EQ(Layout::Place(corner).rect.Center(), (Vec2{500, 1000}));
}

TEST_F(LayoutScene, ScreenPointsConvertToLocalPointsThroughTheCanvasScale) {
    Load(
        R"([{"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [500, 1000]}], "children": [
        {"name": "Box", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [100, 100],
                                 "sizeDelta": [50, 50]}}]},
        {"name": "Loose"}])");
    // A 1000 × 2000 screen for a 500 × 1000 layout: two pixels per unit.
    EXPECT_FLOAT_EQ(Get<ui::Canvas>("UI").ScaleFactor(), 2);
    Vec2 local;
    // The box's centre is at 100 units, or pixel 200, on both axes. The point is (10, -10) pixels
    // away from it, which the scale of 2 turns into (5, -5) units.
    ASSERT_TRUE(Layout::ScreenPointToLocalPointInRectangle(*Scene().Find("UI/Box"), {210, 190},
                                                           nullptr, local));
    EXPECT_EQ(local, (Vec2{5, -5}));
    Vec2 center;
    // This result stays in screen pixels, not layout units: 100 units times 2.
    ASSERT_TRUE(Layout::ScreenCenter(*Scene().Find("UI/Box"), center));
    EXPECT_EQ(center, (Vec2{200, 200}));
    // "Loose" is under no canvas, so there is no scale to convert with and the call reports
    // failure. Check the result before using the point.
    EXPECT_FALSE(
        Layout::ScreenPointToLocalPointInRectangle(*Scene().Find("Loose"), {1, 1}, nullptr, local));
}

// With no match value the width alone decides, and 1 means the height alone. Halfway is the
// geometric mean of the two scales, not the average: 2000 x 1000 gives 4 and 1, so the answer is 2
// rather than 2.5, and 1500 x 2000 gives the square root of 6.
TEST_F(LayoutScene, ReferenceResolutionScalesToTheWidthTheHeightOrBetween) {
    Load(R"([{"name": "W", "components": [{"type": "Canvas", "referenceResolution": [500, 1000]}]},
        {"name": "H", "components": [{"type": "Canvas", "referenceResolution": [500, 1000], "matchWidthOrHeight": 1}]},
        {"name": "M", "components": [{"type": "Canvas", "referenceResolution": [500, 1000], "matchWidthOrHeight": 0.5}]},
        {"name": "E", "components": [{"type": "Canvas", "referenceResolution": [500, 1000], "screenMatchMode": "expand"}]},
        {"name": "S", "components": [{"type": "Canvas", "referenceResolution": [500, 1000], "screenMatchMode": "shrink"}]}])");
    struct Case {
        int w, h;
        float byWidth, byHeight, between;
    } cases[] = {{1000, 2000, 2, 2, 2},
                 {2000, 1000, 4, 1, 2},
                 {500, 1000, 1, 1, 1},
                 {1500, 2000, 3, 2, 2.4494897f},
                 {1000, 2500, 2, 2.5f, 2.2360680f}};
    for (const Case& c : cases) {
        // No frame runs between this and the checks, so a canvas has to answer for the new screen
        // size at once.
        ui::Screen::Set(c.w, c.h, 160);
        EXPECT_NEAR(Get<ui::Canvas>("W").ScaleFactor(), c.byWidth, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(Get<ui::Canvas>("H").ScaleFactor(), c.byHeight, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(Get<ui::Canvas>("M").ScaleFactor(), c.between, 1e-4) << c.w << "x" << c.h;
        // Expand keeps the whole 500 x 1000 layout on screen, shrink fills the screen with it.
        EXPECT_NEAR(Get<ui::Canvas>("E").ScaleFactor(), std::min(c.byWidth, c.byHeight), 1e-4);
        EXPECT_NEAR(Get<ui::Canvas>("S").ScaleFactor(), std::max(c.byWidth, c.byHeight), 1e-4);
        // The root rectangle is the screen measured in units: scaled by width it stays 500 wide,
        // and its height follows the screen, 250 for 2000 x 1000.
        EXPECT_EQ(Get<ui::Canvas>("W").RootRect().Size(), (Vec2{c.w / c.byWidth, c.h / c.byWidth}));
    }
}

// The largest rectangle of the wanted shape is fitted, rounded to whole pixels and centred. For
// 800 x 600 the width is 600 * 540 / 960 = 337.5, which becomes 338, leaving 231 on each side. For
// 1280 x 2000 the spare 155 is odd, so the left bar gets 77. A wanted shape of 0 x 0 sets no limit
// and yields the full output.
TEST(Screen, LetterboxKeepsTheShapeCentredInWholePixels) {
    struct Case {
        int ow, oh, sw, sh;
        Rect expected;
    } cases[] = {
        {800, 600, 540, 960, {231, 0, 338, 600}},     // landscape: bars beside
        {1280, 2000, 540, 960, {77, 0, 1125, 2000}},  // less tall than 9:16
        {540, 1200, 540, 960, {0, 120, 540, 960}},    // taller: bars above and below
        {540, 960, 540, 960, {0, 0, 540, 960}},       // its own shape: all of it
        {1536, 2048, 1536, 2048, {0, 0, 1536, 2048}},
        {1, 1, 540, 960, {0, 0, 1, 1}},  // never empty
        {300, 200, 0, 0, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::Screen::Letterbox(c.ow, c.oh, c.sw, c.sh), c.expected)
            << c.ow << "x" << c.oh << " for " << c.sw << "x" << c.sh;
    }
}

TEST(Screen, SafeAreaIsCutToTheScreenAndDefaultsToAllOfIt) {
    ui::Screen::Set(1080, 2400, 400);
    // Starts from a known state, whatever safe area was set before.
    ui::Screen::ResetSafeArea();
    EXPECT_EQ(ui::Screen::SafeArea(), (Rect{0, 0, 1080, 2400}));
    ui::Screen::SetSafeArea({0, 100, 1080, 2250});
    EXPECT_EQ(ui::Screen::SafeArea(), (Rect{0, 100, 1080, 2250}));
    // Reaches past three edges: x from -10 to 1990 is cut to 0 to 1080, and y from 2300 to 2800
    // stops at 2400, leaving a height of 100.
    ui::Screen::SetSafeArea({-10, 2300, 2000, 500});
    EXPECT_EQ(ui::Screen::SafeArea(), (Rect{0, 2300, 1080, 100}));
    EXPECT_FLOAT_EQ(ui::Screen::Dpi(), 400);
    // The safe area is static state, so it is put back rather than left for whatever runs next.
    ui::Screen::ResetSafeArea();
}

}  // namespace

// What graphics build and how a frame draws them: images, fills, raw images, scroll positions,
// drawing order and alpha.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/DefaultControls.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace {

using ui::Rect;
using ui::Vec2;

struct Graphics : uitest::UiFixture {
    // Reads the first quad, whose vertex 0 is the top left corner and vertex 2 the bottom right.
    // The y axis points up, so the rectangle starts at the bottom left. The mesh must not be
    // empty.
    Rect MeshBounds(const ui::Graphic& g) const {
        const auto& m = g.GetMesh();
        const auto& tl = m.GetVertex(0).position;
        const auto& br = m.GetVertex(2).position;
        return {tl.x, br.y, br.x - tl.x, tl.y - br.y};
    }
};

TEST_F(Graphics, FilledImagesShowTheirFillAmountFromTheChosenEnd) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "H", "rect": {"sizeDelta": [200, 40]}, "components": [{"type": "Image", "imageType": "filled", "fillAmount": 0.9}]},
        {"name": "R", "rect": {"sizeDelta": [200, 40]}, "components": [{"type": "Image", "imageType": "filled", "fillOrigin": 1, "fillAmount": 0.25}]},
        {"name": "V", "rect": {"sizeDelta": [40, 200]}, "components": [{"type": "Image", "imageType": "filled", "fillMethod": "vertical", "fillAmount": 0.5}]}]}])");
    // The element spans x from -100 to 100 around its pivot; 0.9 of its 200 units is 180, measured
    // from the left.
    EXPECT_EQ(MeshBounds(Get<ui::Image>("UI/H")), (Rect{-100, -20, 180, 40}));
    // The texture is cut with the shape, not squeezed into it: the right edge samples at 0.9.
    EXPECT_FLOAT_EQ(Get<ui::Image>("UI/H").GetMesh().GetVertex(1).uv.x, 0.9f);
    // Origin 1 fills from the right: 0.25 of 200 is 50, so the quad runs from 50 to 100.
    EXPECT_EQ(MeshBounds(Get<ui::Image>("UI/R")), (Rect{50, -20, 50, 40}));
    EXPECT_EQ(MeshBounds(Get<ui::Image>("UI/V")), (Rect{-20, -100, 40, 100}));
    auto& h = Get<ui::Image>("UI/H");
    // Both amounts lie outside 0 to 1 and have to be clamped. The negative one comes last, as the
    // vertex check after the loop needs the image left at 0.
    for (float amount : {1.5f, -2.0f}) {
        h.SetFillAmount(amount);
        engine.RunFrame();
        EXPECT_GE(h.FillAmount(), 0);
        EXPECT_LE(h.FillAmount(), 1);
    }
    EXPECT_EQ(h.GetMesh().VertexCount(), 0) << "nothing is filled at 0";
}

TEST_F(Graphics, SpritesAndTexturesReachTheDrawCalls) {
    std::string dir = ADDON_SOURCE_DIR "/tests/data/ui-scene";
    // Set before Load, because the sprite's path in the scene is relative to this folder.
    ui::Resources::SetAssetsDir(dir);
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "I", "components": [{"type": "Image", "sprite": "images/star.png"}]},
        {"name": "Raw", "components": [{"type": "RawImage"}]}]}])");
    auto& image = Get<ui::Image>("UI/I");
    ASSERT_TRUE(image.GetSprite().IsValid());
    EXPECT_EQ(image.GetSprite().name, "star");
    image.SetNativeSize();
    EXPECT_EQ(Scene().Find("UI/I")->Rect().sizeDelta, (Vec2{64, 32}));  // the fake renderer's size
    auto& raw = Get<ui::RawImage>("UI/Raw");
    // A 2 x 2 texture at four bytes a pixel.
    const std::uint8_t pixels[16] = {};
    raw.SetTexture(renderer.CreateTexture(2, 2, pixels, "icon"));
    engine.RunFrame();
    runtime->Draw();
    // An assertion that ends the test, since the next lines index into the list.
    ASSERT_EQ(renderer.draws.size(), 2u);
    EXPECT_EQ(renderer.draws[0].texture, image.GetSprite().texture.get());
    EXPECT_EQ(renderer.draws[1].texture, raw.GetTexture().get());
    EXPECT_TRUE(ui::Resources::Errors().empty());
}

TEST_F(Graphics, FramesDrawBySortingOrderWithAlphaMultipliedDownTheHierarchy) {
    Load(R"([{"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
            {"name": "A", "components": [{"type": "Image"}]}]},
        {"name": "Bottom", "components": [{"type": "Canvas"}], "children": [
            {"name": "Outer", "components": [{"type": "ScreenGroup", "alpha": 0.5}], "children": [
                {"name": "Inner", "components": [{"type": "ScreenGroup", "alpha": 0.5}], "children": [
                    {"name": "B", "components": [{"type": "Image", "color": [1, 1, 1, 0.5]}]}]},
                {"name": "Gone", "components": [{"type": "ScreenGroup", "alpha": 0}, {"type": "Image"}]}]}]}])");
    runtime->Draw();
    ASSERT_EQ(renderer.draws.size(), 2u) << "nothing is drawn at alpha 0";
    // Bottom comes second in the scene but has the lower sorting order, so it is drawn first. Its
    // image multiplies two groups and its own colour: 0.5 * 0.5 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ(renderer.draws[0].alpha, 0.125f);
    EXPECT_FLOAT_EQ(renderer.draws[1].alpha, 1);
    // Drawn where the element is now, relative to its pivot, without a new mesh pass.
    Scene().Find("Top/A")->Rect().anchoredPosition = {10, 20};
    engine.RunFrame();
    runtime->Draw();
    // The centre of the 1000 x 2000 screen, (500, 1000), moved by (10, 20). The same index works
    // after a second Draw because the list holds one frame's draws.
    EXPECT_EQ(renderer.draws[1].transform.origin, (Vec2{510, 1020}));
}

TEST_F(Graphics, DefaultImageControlIsCentredAndSquare) {
    Load(
        R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [{"name": "Label"}]}])");
    // The control is made as a new child of the label, not as a component on the label itself.
    ui::Image& image = ui::DefaultControls::CreateImage(*Scene().Find("UI/Label"));
    const auto& t = image.GetGameObject().Rect();
    EXPECT_EQ(t.anchorMin, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(t.anchorMax, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(t.anchoredPosition, (Vec2{0, 0}));
    EXPECT_EQ(t.sizeDelta, (Vec2{100, 100}));
    EXPECT_EQ(image.GetGameObject().Parent(), Scene().Find("UI/Label"));
    EXPECT_FALSE(image.GetSprite().IsValid());
}

TEST_F(Graphics, ScrollPositionOneShowsTheTopAndZeroTheBottom) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "View", "rect": {"sizeDelta": [300, 200]}, "components": [{"type": "ScrollView", "content": "UI/View/Long"}],
         "children": [{"name": "Long", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                                "sizeDelta": [0, 1000]}}]},
        {"name": "Short", "rect": {"sizeDelta": [300, 200]}, "components": [{"type": "ScrollView", "content": "UI/Short/C"}],
         "children": [{"name": "C", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 50]}}]}]}])");
    auto& view = Get<ui::ScrollView>("UI/View");
    // Kept as a reference, so the checks below see each new offset.
    auto& content = Scene().Find("UI/View/Long")->Rect();
    EXPECT_FLOAT_EQ(view.VerticalNormalizedPosition(), 1);
    view.SetVerticalNormalizedPosition(0);
    // Content of 1000 in a view of 200 leaves 800 to scroll, and the offset is (1 - position) *
    // 800: 800 at 0, 600 at 0.25. A position of 7 counts as 1 and gives 0.
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 800);
    EXPECT_FLOAT_EQ(view.VerticalNormalizedPosition(), 0);
    view.SetVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 600);
    view.SetVerticalNormalizedPosition(7);
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 0) << "kept within the content";
    // Content shorter than the viewport rests at its top.
    Get<ui::ScrollView>("UI/Short").SetVerticalNormalizedPosition(1);
    // This content is anchored to the bottom, so reaching the top means raising it by 200 - 50 =
    // 150.
    EXPECT_FLOAT_EQ(Scene().Find("UI/Short/C")->Rect().anchoredPosition.y, 150);
}

TEST_F(Graphics, AMissingFontIsAnAssetErrorAndTheLabelStillHasItsVertices) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "T", "components": [{"type": "Text", "font": "missing.ttf", "text": "<b>x</b>"}]}]}])");
    ASSERT_EQ(ui::Resources::Errors().size(), 1u);
    EXPECT_NE(ui::Resources::Errors()[0].find("missing.ttf"), std::string::npos);
    // Four vertices for each of the 8 characters of the raw string, the markup included.
    EXPECT_EQ(Get<ui::Text>("UI/T").GetMesh().VertexCount(), 4 * 8);
}

}  // namespace

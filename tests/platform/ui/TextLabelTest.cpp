// The UI text label and the text-mesh label as components: when they lay out, what a derived
// label can do, and link lookup.

#include <gtest/gtest.h>

#include <utility>

#include "UiTestSupport.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Camera.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

using ui::Vec2;

// Counts mesh passes, and shows a rewritten text the way a rich-text label does: its own text
// keeps the markup as written, the mesh shows the rewrite.
class RewritingLabel : public ui::Text {
    ENGINE_COMPONENT(RewritingLabel)
public:
    int passes = 0;
    int refreshes = 0;
    std::string shown;
    void SetVerticesDirty() override {
        ui::Text::SetVerticesDirty();
        ++refreshes;
        shown = "<color=blue>" + GetText() + "</color>";
    }

protected:
    void OnPopulateMesh(render::Mesh& mesh) override {
        ++passes;
        PopulateTextMesh(mesh, shown);
        // A derived pass may change what the label built, as a rich-text label hides placeholders.
        if (mesh.VertexCount() > 0)
            mesh.SetVertex(0, render::Vertex{});
    }
};
ENGINE_REGISTER_COMPONENT(RewritingLabel);

struct Labels : uitest::UiFixture {
    void LoadLabel(const std::string& type, const std::string& text, const std::string& rect) {
        Load(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
                 {"name": "UI", "components": [{"type": "Canvas"}], "children": [
                    {"name": "L", "rect": )" +
             rect + R"(, "components": [{"type": ")" + type + R"(", "fontSize": 10, "text": ")" +
             text + R"("}]}]}])");
    }
};

// A text too long for its place at its size shrinks, down to its smallest size and no further;
// one that fits keeps its size. The test font's glyphs are half their size wide, lines their size.
TEST_F(Labels, AShrinkingLabelTakesTheLargestSizeThatFits) {
    struct Case {
        const char* what;
        const char* text;
        int minFontSize;
        float height;  // of the text as laid out
    };
    const Case cases[] = {
        {"fits at its size", "short", 20, 40},
        {"two lines at 40, one line at 28", "abcd efgh ijkl", 20, 28},
        {"four lines even at its smallest",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj "
         "kkkk llll mmmm nnnn oooo pppp",
         20, 80},
        {"no smallest size: runs over", "abcd efgh ijkl", 0, 80},
    };
    for (const Case& c : cases) {
        Scene().Clear();
        Load(std::string(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
                 {"name": "UI", "components": [{"type": "Canvas"}], "children": [
                    {"name": "L", "rect": {"sizeDelta": [200, 40]}, "components": [
                        {"type": "TextMeshLabel", "fontSize": 40, "verticalOverflow": "overflow",
                         "minFontSize": )") +
             std::to_string(c.minFontSize) + R"(, "text": ")" + c.text + R"("}]}]}])");
        auto& label = Get<ui::TextMeshLabel>("UI/L");
        EXPECT_FLOAT_EQ(label.PreferredHeight(), c.height) << c.what;
    }
}

TEST_F(Labels, OnlyAChangeLaysTheTextOutAgain) {
    LoadLabel("RewritingLabel", "hello", R"({"sizeDelta": [200, 100]})");
    auto& label = Get<RewritingLabel>("UI/L");
    ASSERT_EQ(label.passes, 1);
    for (int i = 0; i < 5; ++i)
        engine.RunFrame();
    EXPECT_EQ(label.passes, 1) << "idle frames lay nothing out";
    label.SetText("hello");
    engine.RunFrame();
    EXPECT_EQ(label.passes, 1) << "the same text is no change";
    label.SetText("bye");
    label.SetColor({1, 0, 0, 1});
    engine.RunFrame();
    EXPECT_EQ(label.passes, 2) << "changes within a frame make one pass";
    label.SetAlpha(0.5f);
    engine.RunFrame();
    EXPECT_EQ(label.passes, 2) << "alpha is applied when drawing";
    Scene().Find("UI/L")->Rect().sizeDelta = {300, 100};
    engine.RunFrame();
    EXPECT_EQ(label.passes, 3) << "a new size lays the text out again";
    Scene().Find("UI/L")->Rect().anchoredPosition = {40, 0};
    engine.RunFrame();
    EXPECT_EQ(label.passes, 3) << "moving doesn't";
}

TEST_F(Labels, ADerivedLabelExtendsTheMeshPass) {
    LoadLabel("RewritingLabel", "ab", R"({"sizeDelta": [200, 100]})");
    auto& label = Get<RewritingLabel>("UI/L");
    EXPECT_EQ(label.GetText(), "ab");
    EXPECT_GE(label.refreshes, 1);
    // The mesh shows "<color=blue>ab</color>": 22 characters, "a" at index 12, blue.
    const auto& mesh = label.GetMesh();
    ASSERT_EQ(mesh.VertexCount(), 4 * 22);
    EXPECT_EQ(mesh.GetVertex(4 * 12).color, (ui::Color32{0, 0, 255, 255}));
    EXPECT_EQ(mesh.GetVertex(0), render::Vertex{});
}

TEST_F(Labels, ContentSizeFitterGrowsTheRectangleToTheText) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "L", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 10]},
         "components": [{"type": "Text", "fontSize": 10, "text": "a\nb\nc\nd"}, {"type": "ContentSizeFitter"}]}]}])");
    EXPECT_FLOAT_EQ(Scene().Find("UI/L")->Rect().sizeDelta.y, 40);
    EXPECT_EQ(Get<ui::Text>("UI/L").GetMesh().VertexCount(), 4 * 7)
        << "nothing is cut off any more";
}

// Links nest: the table lists them in the order they open, and the first one holding the character
// under the point wins, however deep.
TEST_F(Labels, LinkLookupInNestedLinksFindsTheOutermost) {
    LoadLabel("TextMeshLabel",
              "<link=outer>A<link=inner>B</link>C</link>D<link=last>E<link=deep>F</link></link>",
              R"({"sizeDelta": [200, 100]})");
    auto& label = Get<ui::TextMeshLabel>("UI/L");
    ASSERT_EQ(label.LinkCount(), 4);
    const std::pair<float, int> cases[] = {{401, 0}, {406, 0}, {411, 0}, {416, -1},
                                           {421, 2}, {426, 2}, {431, -1}};
    for (auto [x, link] : cases)
        EXPECT_EQ(ui::TextMeshLabel::FindIntersectingLink(label, {x, 1045}, nullptr), link) << x;
}

TEST_F(Labels, LinkLookupFindsTheLinkUnderAScreenPosition) {
    // A 200 × 100 label whose top-left corner is at screen (400, 1050); glyphs are 5 wide,
    // lines 10.
    LoadLabel("TextMeshLabel", "<link=\\\"site\\\">AAAA</link> <link=mail>Почта</link>\\nplain",
              R"({"sizeDelta": [200, 100]})");
    auto& label = Get<ui::TextMeshLabel>("UI/L");
    ui::Camera* camera = ui::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(label.GetParsedText(), "AAAA Почта\nplain");
    ASSERT_EQ(label.LinkCount(), 2);
    EXPECT_EQ(label.GetLinkID(0), "site");
    EXPECT_EQ(label.GetLinkID(1), "mail");
    EXPECT_EQ(label.GetLinkID(2), "");
    struct Case {
        Vec2 at;
        int link;
    } cases[] = {
        {{401, 1045}, 0},   // on the first "A"
        {{419, 1041}, 0},   // on the last "A"
        {{422, 1045}, -1},  // on the space between the links
        {{426, 1045}, 1},   // on "П"
        {{449, 1045}, 1},   // on "а", the link's last character
        {{451, 1045}, -1},  // just after it
        {{401, 1035}, -1},  // the second line has no link
        {{300, 1045}, -1},  // outside the label
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::TextMeshLabel::FindIntersectingLink(label, c.at, camera), c.link)
            << c.at.x << "," << c.at.y;
        EXPECT_EQ(ui::TextMeshLabel::FindIntersectingLink(label, c.at, nullptr), c.link)
            << "without a camera";
    }
    // The lookup follows the label when it moves, and a change of text without a frame between.
    Scene().Find("UI/L")->Rect().anchoredPosition = {100, 0};
    EXPECT_EQ(ui::TextMeshLabel::FindIntersectingLink(label, {501, 1045}, camera), 0);
    label.SetText("x <link=late>y</link>");
    EXPECT_EQ(ui::TextMeshLabel::FindIntersectingLink(label, {511, 1045}, camera), 0);
    EXPECT_EQ(label.GetLinkID(0), "late");
}

}  // namespace

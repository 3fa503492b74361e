// RichText: the link rewrite and its vertex ranges, hit boxes and taps, inline images with their
// pool and animation, RealLength. Glyphs of the test font are 5 units wide and lines 10 high at
// font size 10; the label is 400 × 100 at the screen's centre (500, 1000) unless a case says so.

#include "text/RichText.h"

#include <gtest/gtest.h>

#include <utility>

#include "text/HrefOpener.h"

#include <re2/re2.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/ui/DefaultControls.h"
#include "platform/ui/Layout.h"
#include "platform/ui/SpriteFrameAnimator.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/UiRuntime.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/Utf8.h"

namespace {

using ui::Rect;
using ui::Vec2;

struct RichTextFixture : uitest::UiFixture {
    // A label "UI/L" with `children` (a JSON list) under it.
    void LoadLabel(const std::string& rect = R"({"sizeDelta": [400, 100]})",
                   const std::string& children = "[]", const std::string& extra = "") {
        Load(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
                 {"name": "Opener", "components": [{"type": "HrefOpener"}]},
                 {"name": "UI", "components": [{"type": "Canvas"}], "children": [
                    {"name": "L", "rect": )" +
             rect + R"(, "components": [{"type": "RichText", "fontSize": 10)" + extra +
             R"(}], "children": )" + children + "}]}]");
        label = &Get<RichText>("UI/L");
    }
    RichText& Label() { return *label; }
    engine::GameObject& LabelObject() { return *Scene().Find("UI/L"); }
    // Sets the text and runs the frame whose layout pass builds the mesh.
    void Show(const std::string& text) {
        label->SetText(text);
        engine.RunFrame();
    }
    // A point of the label's local space as the screen sees it, for a label at the centre.
    static Vec2 Screen(Vec2 local) { return {500 + local.x, 1000 + local.y}; }
    void Tap(Vec2 local) { runtime->Events().Tap(Screen(local)); }
    void RecordClicks() {
        label->GetOnHrefClick().AddListener([this](const std::string& n) { clicks.push_back(n); });
    }

    RichText* label = nullptr;
    std::vector<std::string> clicks;
};

struct Link {
    int start;
    int end;
    std::string name;
};

struct RewriteCase {
    const char* what;
    std::string text;
    std::string output;
    std::vector<Link> links;
};

TEST_F(RichTextFixture, RewritesLinksIntoColourTagsWithTheirVertexRanges) {
    LoadLabel();
    const RewriteCase cases[] = {
        {"no link", "plain text", "plain text", {}},
        {"the worked example", "ab<a href=x>cd</a>e", "ab<color=blue>cd</color>e", {{56, 63, "x"}}},
        {"earlier tags move later links",
         "<a href=u1>A</a> and <a href=u2>BC</a>",
         "<color=blue>A</color> and <color=blue>BC</color>",
         {{48, 51, "u1"}, {152, 159, "u2"}}},
        {"Russian text counts code points, not bytes",
         "Привет <a href=x>мир</a>",
         "Привет <color=blue>мир</color>",
         {{76, 87, "x"}}},
        {"a bad byte is one replacement character",
         "\xFF<a href=x>c</a>",
         "\xEF\xBF\xBD<color=blue>c</color>",
         {{52, 55, "x"}}},
        {"quote marks belong to the name",
         "<a href=\"q\">x</a>",
         "<color=blue>x</color>",
         {{48, 51, "\"q\""}}},
        {"empty shown text", "<a href=x></a>", "<color=blue></color>", {{48, 47, "x"}}},
        {"the shown text may span lines",
         "<a href=x>a\nb</a>",
         "<color=blue>a\nb</color>",
         {{48, 59, "x"}}},
        {"the shortest text up to the next closing tag",
         "<a href=x>a</a>b</a>",
         "<color=blue>a</color>b</a>",
         {{48, 51, "x"}}},
        {"no closing tag", "<a href=x>open", "<a href=x>open", {}},
        {"white space in the name", "<a href=a b>x</a>", "<a href=a b>x</a>", {}},
        {"Unicode white space in the name", "<a href=a\u00A0b>x</a>", "<a href=a\u00A0b>x</a>", {}},
        {"a line break in the name", "<a href=a\nb>x</a>", "<a href=a\nb>x</a>", {}},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Label().SetText(c.text);
        EXPECT_EQ(Label().OutputText(), c.output);
        EXPECT_EQ(Label().GetText(), c.text) << "the label keeps the markup as written";
        ASSERT_EQ(Label().HrefInfos().size(), c.links.size());
        for (size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(Label().HrefInfos()[i].startIndex, c.links[i].start) << i;
            EXPECT_EQ(Label().HrefInfos()[i].endIndex, c.links[i].end) << i;
            EXPECT_EQ(Label().HrefInfos()[i].name, c.links[i].name) << i;
        }
    }
}

TEST_F(RichTextFixture, TheMeshShowsTheOutputTextWithBlueLinks) {
    LoadLabel();
    Show("Привет <a href=x>мир</a>");
    const auto& mesh = Label().GetMesh();
    ASSERT_EQ(mesh.VertexCount(), 4 * 30);
    // "Привет " is 35 units wide and the tags take no room: "м" starts there, in blue.
    EXPECT_EQ(mesh.GetVertex(76).position, (ui::Vec3{-165, 50, 0}));
    EXPECT_EQ(mesh.GetVertex(76).color, (ui::Color32{0, 0, 255, 255}));
    EXPECT_EQ(mesh.GetVertex(0).color, (ui::Color32{255, 255, 255, 255}));
    ASSERT_EQ(Label().HrefInfos().size(), 1u);
    EXPECT_EQ(Label().HrefInfos()[0].boxes, (std::vector<Rect>{{-165, 40, 15, 10}}));
}

TEST_F(RichTextFixture, BoxesFollowTheLinesALinkCovers) {
    struct Case {
        const char* what;
        std::string rect;
        std::string text;
        std::vector<std::vector<Rect>> boxes;
    } cases[] = {
        {"one line", R"({"sizeDelta": [400, 100]})", "ab<a href=x>cd</a>e", {{{-190, 40, 10, 10}}}},
        // 50 wide: "xx aaaa " fills the first line and "bbbb" wraps.
        {"wrapped onto a second line",
         R"({"sizeDelta": [50, 100]})",
         "xx <a href=w>aaaa bbbb</a>",
         {{{-10, 40, 20, 10}, {-25, 30, 20, 10}}}},
        {"empty shown text: one box of no size",
         R"({"sizeDelta": [400, 100]})",
         "x<a href=e></a>y",
         {{{-195, 42, 0, 0}}}},
        // Only the first line fits: the second link's characters aren't in the mesh.
        {"cut off by the label's height",
         R"({"sizeDelta": [400, 10]})",
         "<a href=a>a</a>\n<a href=b>b</a>",
         {{{-200, -5, 5, 10}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene().Clear();
        LoadLabel(c.rect);
        Show(c.text);
        ASSERT_EQ(Label().HrefInfos().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(Label().HrefInfos()[i].boxes, c.boxes[i]) << "link " << i;
    }
}

TEST_F(RichTextFixture, ATapOnAnyBoxOfALinkRaisesTheEventWithItsName) {
    LoadLabel(R"({"sizeDelta": [50, 100]})");
    RecordClicks();
    Show("xx <a href=w>aaaa bbbb</a>");
    engine::ScopedLogCapture log;
    Tap({0, 45});    // the first line's box
    Tap({-15, 35});  // the second line's
    EXPECT_EQ(clicks, (std::vector<std::string>{"w", "w"}));
    EXPECT_EQ(log->Count("w"), 2u);
    EXPECT_EQ(log->Lines().front().level, engine::LogLevel::Error);
}

TEST_F(RichTextFixture, ATapOutsideEveryBoxDoesNothing) {
    LoadLabel();
    RecordClicks();
    Show("x<a href=e></a>y <a href=x>cd</a>");
    engine::ScopedLogCapture log;
    const Vec2 misses[] = {
        {-195, 42},  // exactly where the empty link's box sits: it has no size
        {-199, 45},  // on plain text
        {-175, 40},  // the link's right edge is outside it...
        {-185, 50},  // ...and so is its top
        {0, 0},      // on the label, far from any text
    };
    for (Vec2 p : misses)
        Tap(p);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(log->Lines().empty());
    Tap({-185, 40});  // left and bottom edges are inside
    EXPECT_EQ(clicks, (std::vector<std::string>{"x"}));
}

TEST_F(RichTextFixture, OfTwoOverlappingLinksTheEarlierWins) {
    // No line spacing: the second line is drawn over the first.
    LoadLabel(R"({"sizeDelta": [400, 100]})", "[]", R"(, "lineSpacing": 0)");
    RecordClicks();
    Show("<a href=first>aaaa</a>\n<a href=second>bbbbbb</a>");
    ASSERT_EQ(Label().HrefInfos().size(), 2u);
    Tap({-190, 45});  // both links are here
    Tap({-175, 45});  // only the second reaches this far
    EXPECT_EQ(clicks, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RichTextFixture, SceneListenersReadTheNameWhileTheEventRuns) {
    LoadLabel(R"({"sizeDelta": [400, 100]})", "[]",
              R"(, "onHrefClick": [{"target": "Opener", "component": "HrefOpener",
                                   "operation": "OpenHref"}])");
    engine::Application::ClearOpenedUrls();
    std::string seen;
    Label().GetOnHrefClick().AddListener(
        [&](const std::string&) { seen = RichText::HrefClickEvent::CurrentName(); });
    Show("see <a href=https://example.com/a?b=1&c=2>the site</a>");
    Tap({-175, 45});
    EXPECT_EQ(engine::Application::OpenedUrls(),
              (std::vector<std::string>{"https://example.com/a?b=1&c=2"}));
    EXPECT_EQ(seen, "") << "code listeners get the name as their argument; it is gone by then";
    EXPECT_EQ(RichText::HrefClickEvent::CurrentName(), "");
    engine::Application::ClearOpenedUrls();
}

TEST(HrefOpener, OpensOnlyWebAndMailAddressesAndLogsTheRest) {
    HrefOpener opener;
    RichText::HrefClickEvent event;
    event.PersistentListeners().SetResolved({[&] { opener.OpenHref(); }});
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a?b=1", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:me@example.com?subject:&body:", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-help", false},
        {"--new-window=https://example.com", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"data:text/html,x", false},
        {" https://example.com", false},
    };
    for (auto [name, opens] : cases) {
        engine::Application::ClearOpenedUrls();
        engine::ScopedLogCapture log;
        event.Invoke(name);
        EXPECT_EQ(engine::Application::OpenedUrls(),
                  opens ? std::vector<std::string>{name} : std::vector<std::string>{})
            << name;
        EXPECT_EQ(log->Count("HrefOpener: not opening '" + std::string(name) +
                             "': only http, https and mailto links open"),
                  opens ? 0u : 1u)
            << name;
    }
    engine::Application::ClearOpenedUrls();
}

TEST(HrefClickEvent, NestedEventsEachSeeTheirOwnName) {
    using Event = RichText::HrefClickEvent;
    Event outer;
    Event inner;
    std::vector<std::string> seen;
    outer.PersistentListeners().SetResolved({[&] {
        seen.push_back(Event::CurrentName());
        inner.Invoke("in");
        seen.push_back(Event::CurrentName());
    }});
    inner.PersistentListeners().SetResolved({[&] { seen.push_back(Event::CurrentName()); }});
    inner.AddListener([&](const std::string& n) { seen.push_back("code " + n); });
    outer.Invoke("out");
    EXPECT_EQ(seen, (std::vector<std::string>{"out", "in", "code in", "out"}));
    EXPECT_EQ(Event::CurrentName(), "");
}

struct QuadCase {
    const char* what;
    std::string text;
    std::vector<int> vertices;
    int realLength;
};

TEST_F(RichTextFixture, InlineImageTagsGiveVertexIndexAndRealLength) {
    LoadLabel();
    const QuadCase cases[] = {
        {"the worked example", "a<quad name=ui#star size=32 width=1/>b", {7}, 6},
        {"behind a link", "<a href=l>go</a><quad name=ui#gif size=24 width=1/>", {91}, 20},
        {"behind Russian text", "Ёж<quad name=ui#a size=8 width=2/>", {11}, 6},
        {"two tags",
         "<quad name=a#b size=1 width=1/>x<quad name=a#c size=.5 width=1/>",
         {3, 131},
         9},
        {"a name without '#' is text", "a<quad name=star size=8 width=1/>b", {}, 34},
        {"a percentage is not a number", "a<quad name=ui#s size=10% width=1/>b", {}, 36},
        {"no tag", "plain", {}, 5},
        // Tags the pattern matches but the label lays out as text, not as a placeholder.
        {"a percentage width", "a<quad name=ui#s size=10 width=50%/>b", {}, 37},
        {"a space in the name", "a<quad name=ui#s t size=8 width=1/>b", {}, 36},
        {"a number of 33 digits",
         "a<quad name=ui#s size=" + std::string(33, '1') + " width=1/>b",
         {},
         66},
        {"a tag of 257 characters",
         "<quad name=ui#" + std::string(226, 'x') + " size=8 width=1/>",
         {},
         257},
        {"a tag of 256 characters",
         "<quad name=ui#" + std::string(225, 'x') + " size=8 width=1/>",
         {3},
         4},
        {"a '>' ends the first tag; the one after it is the image",
         "<quad name=a>b<quad name=ui#s size=8 width=1/>",
         {59},
         18},
    };
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Label().SetText(c.text);
        EXPECT_EQ(Label().ImagesVertexIndex(), c.vertices);
        EXPECT_EQ(Label().RealLength(), c.realLength);
    }
}

TEST_F(RichTextFixture, ATagLaidOutAsTextKeepsItsCharactersAndGetsNoImage) {
    LoadLabel();
    const render::Vertex hidden{{0, 0, 0}, {0, 0, 0, 0}, {0, 0}};
    Show("a<quad name=ui#s size=10 width=50%/>b");
    EXPECT_TRUE(LabelObject().Children().empty());
    EXPECT_NE(Label().GetMesh().GetVertex(7), hidden) << "the tag's '<' is drawn";
    // Without rich text the label lays every tag out as text.
    Label().SetSupportsRichText(false);
    Show("a<quad name=ui#star size=32 width=1/>b");
    EXPECT_TRUE(Label().ImagesVertexIndex().empty());
    EXPECT_TRUE(LabelObject().Children().empty());
    EXPECT_NE(Label().GetMesh().GetVertex(7), hidden);
    EXPECT_EQ(Label().RealLength(), 38);
}

TEST_F(RichTextFixture, AnImageCoversItsPlaceholderWhichDrawsNothing) {
    LoadLabel();
    Show("a<quad name=ui#star size=32 width=1/>b");
    ASSERT_EQ(LabelObject().Children().size(), 1u) << "one image made for the one tag";
    engine::GameObject& image = *LabelObject().Children()[0];
    ASSERT_NE(image.GetComponent<ui::Image>(), nullptr);
    EXPECT_TRUE(image.IsActiveSelf());
    EXPECT_EQ(image.Rect().sizeDelta, (Vec2{32, 32}));
    // The placeholder's lower-left corner is at (-195, 18): after "a", on a line 34 high.
    EXPECT_EQ(image.Rect().anchoredPosition, (Vec2{-195 + 16, 18 + 16}));
    EXPECT_EQ(image.GetComponent<ui::SpriteFrameAnimator>(), nullptr);
    const auto& mesh = Label().GetMesh();
    const render::Vertex hidden{{0, 0, 0}, {0, 0, 0, 0}, {0, 0}};
    EXPECT_EQ(mesh.GetVertex(7), hidden);
    EXPECT_EQ(mesh.GetVertex(6), hidden);
    EXPECT_EQ(mesh.GetVertex(5), hidden);
    EXPECT_EQ(mesh.GetVertex(4).position, (ui::Vec3{-195, 50, 0})) << "the first is left alone";
    EXPECT_TRUE(Label().ImagesVertexIndex().empty()) << "consumed by the mesh pass";

    // A mesh pass without a refresh moves nothing and hides nothing.
    image.Rect().anchoredPosition = {1, 2};
    Label().Rebuild();
    EXPECT_EQ(image.Rect().anchoredPosition, (Vec2{1, 2}));
    EXPECT_NE(Label().GetMesh().GetVertex(7), hidden);
}

TEST_F(RichTextFixture, TheImageCornerMeetsTheVertexWhateverThePivots) {
    // Pivot at the top, as the app's scrolling texts have it; an image of the scene placed at
    // the label's top-left with its pivot at its own top-right.
    LoadLabel(R"({"sizeDelta": [400, 100], "pivot": [0.5, 1]})",
              R"([{"name": "I", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1],
                   "pivot": [1, 1]}, "components": [{"type": "Image"}]}])");
    Show("ab<quad name=ui#star size=20 width=1/>");
    const ui::PlacedRect labelRect = ui::Layout::Place(LabelObject());
    const ui::PlacedRect imageRect = ui::Layout::Place(*Scene().Find("UI/L/I"));
    // The placeholder sits after "ab", on the baseline of a line 22 high.
    const Vec2 corner = labelRect.pivotPoint + Vec2{-190, -20};
    EXPECT_EQ(imageRect.rect, (Rect{corner.x, corner.y, 20, 20}));
}

TEST_F(RichTextFixture, PoolImagesServeTagsInOrderAndTheRestAreHidden) {
    LoadLabel(R"({"sizeDelta": [400, 100]})",
              R"([{"name": "I0", "components": [{"type": "Image"}]},
                  {"name": "Group", "components": [], "children": [{"name": "I1", "components": [{"type": "Image"}]}]},
                  {"name": "I2", "components": [{"type": "Image"}]}])");
    Show("<quad name=a#b size=8 width=1/> <quad name=a#c size=9.5 width=1/>");
    const std::vector<std::string> order = {"UI/L/I0", "UI/L/Group/I1", "UI/L/I2"};
    ASSERT_EQ(Label().ImagesPool().size(), 3u) << "every image under the label, in depth order";
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(&Label().ImagesPool()[i]->GetGameObject(), Scene().Find(order[i]));
    EXPECT_TRUE(Scene().Find("UI/L/I0")->IsActiveSelf());
    EXPECT_TRUE(Scene().Find("UI/L/Group/I1")->IsActiveSelf());
    EXPECT_FALSE(Scene().Find("UI/L/I2")->IsActiveSelf());
    EXPECT_EQ(Scene().Find("UI/L/I0")->Rect().sizeDelta, (Vec2{8, 8}));
    EXPECT_EQ(Scene().Find("UI/L/Group/I1")->Rect().sizeDelta, (Vec2{9.5f, 9.5f}));

    Show("no images");
    EXPECT_EQ(Label().ImagesPool().size(), 3u) << "images are kept, never destroyed";
    for (const std::string& path : order)
        EXPECT_FALSE(Scene().Find(path)->IsActiveSelf()) << path;
    EXPECT_EQ(LabelObject().Children().size(), 3u);
}

TEST_F(RichTextFixture, APoolTooShortGrowsByOneImagePerTag) {
    LoadLabel(R"({"sizeDelta": [400, 100]})",
              R"([{"name": "I0", "components": [{"type": "Image"}]}])");
    Show(
        "<quad name=a#b size=8 width=1/><quad name=a#b size=8 width=1/>"
        "<quad name=a#b size=8 width=1/>");
    ASSERT_EQ(Label().ImagesPool().size(), 3u);
    ASSERT_EQ(LabelObject().Children().size(), 3u);
    for (auto& child : LabelObject().Children())
        EXPECT_TRUE(child->IsActiveSelf());
    Show(
        "<quad name=a#b size=9 width=1/><quad name=a#b size=9 width=1/>"
        "<quad name=a#b size=9 width=1/>");
    EXPECT_EQ(LabelObject().Children().size(), 3u) << "the pool serves the same tags again";
}

TEST_F(RichTextFixture, DestroyedImagesLeaveThePool) {
    LoadLabel(R"({"sizeDelta": [400, 100]})",
              R"([{"name": "I0", "components": [{"type": "Image"}]},
                  {"name": "I1", "components": [{"type": "Image"}]}])");
    Show("<quad name=a#b size=8 width=1/>");
    ASSERT_EQ(Label().ImagesPool().size(), 2u);

    Scene().Destroy(*Scene().Find("UI/L/I0"));
    engine.RunFrame();
    Show("<quad name=a#b size=7 width=1/>");
    ASSERT_EQ(Label().ImagesPool().size(), 1u);
    EXPECT_EQ(Scene().Find("UI/L/I1")->Rect().sizeDelta, (Vec2{7, 7}));

    // With every pooled image gone, the pool is gathered again from what is under the label.
    Scene().Destroy(*Scene().Find("UI/L/I1"));
    engine.RunFrame();
    ui::DefaultControls::CreateImage(LabelObject(), "Late");
    Show("<quad name=a#b size=6 width=1/>");
    ASSERT_EQ(Label().ImagesPool().size(), 1u);
    EXPECT_EQ(&Label().ImagesPool()[0]->GetGameObject(), Scene().Find("UI/L/Late"));
    EXPECT_EQ(Scene().Find("UI/L/Late")->Rect().sizeDelta, (Vec2{6, 6}));
}

TEST_F(RichTextFixture, AnImageWhosePlaceholderIsCutOffIsSizedButNotMoved) {
    LoadLabel(R"({"sizeDelta": [400, 10]})");
    Show("line\n<quad name=a#b size=8 width=1/>");
    ASSERT_EQ(Label().GetMesh().VertexCount(), 4 * 5) << "only the first line fits";
    ASSERT_EQ(LabelObject().Children().size(), 1u);
    engine::GameObject& image = *LabelObject().Children()[0];
    EXPECT_TRUE(image.IsActiveSelf());
    EXPECT_EQ(image.Rect().sizeDelta, (Vec2{8, 8}));
    EXPECT_EQ(image.Rect().anchoredPosition, (Vec2{0, 0}));
}

struct GifFixture : RichTextFixture {
    void SetUp() override {
        LoadLabel(R"({"sizeDelta": [400, 100]})",
                  R"([{"name": "I", "components": [{"type": "Image"}]}])");
        image = Scene().Find("UI/L/I")->GetComponent<ui::Image>();
        image->SetSprite(ui::Sprite::FromTexture(std::make_shared<render::Texture>(8, 8, "s")));
    }
    ui::SpriteFrameAnimator* Animator() {
        return Scene().Find("UI/L/I")->GetComponent<ui::SpriteFrameAnimator>();
    }
    ui::Image* image = nullptr;
};

TEST_F(GifFixture, AGifSpriteNameStartsAFrameAnimation) {
    Label().SetText("<quad name=ui#gif_spin size=8 width=1/>");
    EXPECT_EQ(Scene().Tasks().Count(), 1u);
    for (int i = 0; i < 2; ++i)
        engine.RunFrame();
    EXPECT_EQ(Animator(), nullptr) << "three frames are gathered one frame apart first";
    engine.RunFrame();
    ASSERT_NE(Animator(), nullptr);
    ASSERT_EQ(Animator()->Frames().size(), 3u);
    for (const ui::Sprite& frame : Animator()->Frames())
        EXPECT_EQ(frame.texture, image->GetSprite().texture) << "each frame is the image's sprite";
    EXPECT_FLOAT_EQ(Animator()->FrameGap(), 0.25f);
    EXPECT_TRUE(Animator()->IsEnabled());
}

TEST_F(GifFixture, NoAnimationStartsOnAnInactiveLabel) {
    LabelObject().SetActive(false);
    Label().SetText("<quad name=ui#gif size=8 width=1/>");
    EXPECT_EQ(Scene().Tasks().Count(), 0u);
}

TEST_F(GifFixture, AnotherSpriteNameStopsTheAnimationForGood) {
    Label().SetText("<quad name=ui#gif size=8 width=1/>");
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    ASSERT_NE(Animator(), nullptr);
    Label().SetText("<quad name=ui#star size=8 width=1/>");
    EXPECT_FALSE(Animator()->IsEnabled());
    Label().SetText("<quad name=ui#gif2 size=8 width=1/>");
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    EXPECT_FALSE(Animator()->IsEnabled()) << "a disabled animator stays disabled";
}

// What the two patterns' own groups and the generator's placeholders give, rewritten step by step
// as the label is meant to.
struct Reference {
    std::string output;
    std::vector<Link> links;
    std::vector<int> vertices;
    int realLength = 0;
};
int CodePoints(std::string_view s) {
    int n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
Reference Rewrite(const std::string& text) {
    re2::RE2::Options options;
    options.set_dot_nl(true);
    static const re2::RE2 href(R"(<a href=([^>\n\s\v\x{85}\p{Z}]+)>(.*?)(</a>))", options);
    static const re2::RE2 quad(R"(<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?)/>)",
                               options);
    Reference r;
    re2::StringPiece input(text), g[4];
    size_t cursor = 0;
    while (href.Match(input, cursor, text.size(), re2::RE2::UNANCHORED, g, 4)) {
        const size_t start = static_cast<size_t>(g[0].data() - text.data());
        r.output += text.substr(cursor, start - cursor) + "<color=blue>";
        const int l = CodePoints(r.output);
        r.links.push_back({4 * l, 4 * (l + CodePoints(g[2].as_string())) - 1, g[1].as_string()});
        r.output += g[2].as_string() + "</color>";
        cursor = start + g[0].size();
    }
    r.output += text.substr(cursor);
    // Images go where the generator lays out a placeholder (a tag character with room of its
    // own) for a tag, up to its '>', that the image pattern matches whole.
    uitest::FixedFont font;
    ui::TextSettings settings;
    settings.font = &font;
    settings.fontSize = 10;
    settings.rect = Rect{0, -1000, 1000, 1000};
    settings.verticalOverflow = ui::VerticalOverflow::Overflow;
    ui::TextGenerator generator;
    render::Mesh mesh;
    generator.Populate(r.output, settings, mesh);
    const std::u32string decoded = ui::DecodeUtf8(r.output);
    int tags = 0;
    int total = 0;
    for (const ui::CharacterInfo& ch : generator.Characters()) {
        if (!ch.isTag || ch.box.width <= 0)
            continue;
        const size_t at = static_cast<size_t>(ch.sourceIndex);
        const std::u32string_view tag =
            std::u32string_view(decoded).substr(at, decoded.find(U'>', at) + 1 - at);
        const std::string utf8 = ui::EncodeUtf8(tag);
        if (!re2::RE2::FullMatch(utf8, quad, &g[1], &g[2], &g[3]))
            continue;
        if (g[1].as_string().find('#') == std::string::npos || g[2].as_string().back() == '%')
            continue;
        ++tags;
        total += static_cast<int>(tag.size());
        r.vertices.push_back(4 * static_cast<int>(at) + 3);
    }
    r.realLength = CodePoints(text) + 4 * tags - total;
    return r;
}

TEST_F(RichTextFixture, AgreesWithThePatternsAndTheGeneratorOnRandomMarkup) {
    LoadLabel();
    const char* pieces[] = {
        "<a href=",    "</a>",   ">",       "<",          " ",
        "\n",          "x",      "ж",       "#",          "/>",
        "<quad name=", " size=", " width=", "1",          "2.5",
        ".",           "%",      "\u00A0",  "<a href=u>", "<quad name=a#b size=3 width=1/>"};
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 40);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int n = count(random); n > 0; --n)
            text += pieces[piece(random)];
        Label().SetText(text);
        const Reference expected = Rewrite(text);
        ASSERT_EQ(Label().OutputText(), expected.output) << text;
        ASSERT_EQ(Label().HrefInfos().size(), expected.links.size()) << text;
        for (size_t k = 0; k < expected.links.size(); ++k) {
            ASSERT_EQ(Label().HrefInfos()[k].startIndex, expected.links[k].start) << text;
            ASSERT_EQ(Label().HrefInfos()[k].endIndex, expected.links[k].end) << text;
            ASSERT_EQ(Label().HrefInfos()[k].name, expected.links[k].name) << text;
        }
        ASSERT_EQ(Label().ImagesVertexIndex(), expected.vertices) << text;
        ASSERT_EQ(Label().RealLength(), expected.realLength) << text;
    }
}

TEST_F(RichTextFixture, AMegabyteLinkIsRewrittenWhole) {
    LoadLabel(R"({"sizeDelta": [400, 100]})");
    const std::string shown(1 << 20, 'x');
    Label().SetText("<a href=big>" + shown + "</a>");
    ASSERT_EQ(Label().HrefInfos().size(), 1u);
    EXPECT_EQ(Label().HrefInfos()[0].startIndex, 48);
    EXPECT_EQ(Label().HrefInfos()[0].endIndex, 4 * (12 + (1 << 20)) - 1);
    EXPECT_EQ(Label().OutputText().size(), shown.size() + 20);
}

TEST_F(RichTextFixture, MegabytesOfOpeningsWithoutAnEndAreLeftAsText) {
    LoadLabel(R"({"sizeDelta": [400, 100]})");
    for (const std::string piece : {"<a href=", "<a href=x>", "<quad name=a#b size=1"}) {
        std::string text;
        while (text.size() < (1 << 20))
            text += piece;
        Label().SetText(text);
        EXPECT_EQ(Label().OutputText(), text) << piece;
        EXPECT_TRUE(Label().HrefInfos().empty());
        EXPECT_TRUE(Label().ImagesVertexIndex().empty());
    }
}

}  // namespace

// RichText: the link rewrite and its vertex ranges, hit boxes and taps, inline images with their
// pool and animation, RealLength. Glyphs of the test font are 5 units wide and lines 10 high at
// font size 10; the label is 400 × 100 at the screen's centre (500, 1000) unless a case says so.

#include "text/RichText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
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
#include "text/HrefOpener.h"

namespace {

using ui::Rect;
using ui::Vec2;

// Tests load a label, then either call SetText alone, which is enough for the output text, link
// ranges and image indexes, or call Show, which also runs a frame so that the mesh, hit boxes and
// image places exist. LoadLabel has to come first, since the other helpers use the label it finds.
struct RichTextFixture : uitest::UiFixture {
    // A label "UI/L" with `children` (a JSON list) under it.
    void LoadLabel(const std::string& rect = R"({"sizeDelta": [400, 100]})",
                   const std::string& children = "[]", const std::string& extra = "") {
        // The arguments are pasted into the JSON as they are. `rect` is a whole object and
        // `children` a whole list, while `extra` continues the RichText component's fields and so
        // must start with a comma.
        Load(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
                 {"name": "Opener", "components": [{"type": "HrefOpener"}]},
                 {"name": "UI", "components": [{"type": "Canvas"}], "children": [
                    {"name": "L", "rect": )" +
             rect + R"(, "components": [{"type": "RichText", "fontSize": 10)" + extra +
             R"(}], "children": )" + children + "}]}]");
        // This pointer belongs to the scene. After the scene is cleared it is stale until
        // LoadLabel runs again.
        label = &Get<RichText>("UI/L");
    }
    RichText& Label() { return *label; }
    engine::GameObject& LabelObject() { return *Scene().Find("UI/L"); }
    // Sets the text and runs the frame whose layout pass builds the mesh.
    void Show(const std::string& text) {
        // Setting the text rewrites the markup at once. The frame is needed for what depends on
        // layout: vertex positions, link boxes and the placing of images.
        label->SetText(text);
        engine.RunFrame();
    }
    // A point of the label's local space as the screen sees it, for a label at the centre.
    static Vec2 Screen(Vec2 local) { return {500 + local.x, 1000 + local.y}; }
    // The point is measured from the label's centre, y upwards. On the usual 400 × 100 label the
    // text therefore starts at (-200, 50), and the first line covers y 40 to 50.
    void Tap(Vec2 local) { runtime->Events().Tap(Screen(local)); }
    // Call it after LoadLabel, as there is no label to listen to before.
    void RecordClicks() {
        label->GetOnHrefClick().AddListener([this](const std::string& n) { clicks.push_back(n); });
    }

    RichText* label = nullptr;
    std::vector<std::string> clicks;
};

// The first and last vertex of a link's shown text, both included, at four vertices a character.
// Empty shown text has its end one below its start.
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

// The ranges index the mesh of the output text, in which the colour tags count like other
// characters. In "ab<color=blue>cd</color>e" the c is character 2 + 12 = 14, so the range starts
// at 4 × 14 = 56, and d, character 15, ends it at 4 × 15 + 3 = 63.
TEST_F(RichTextFixture, RewritesLinksIntoColourTagsWithTheirVertexRanges) {
    LoadLabel();
    // For the second of two links the earlier tags count as well: "<color=blue>A</color> and " is
    // 26 characters and the next opening tag 12, so B is character 38 and its range starts at 152.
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
        // No frame runs here: the output text and the ranges are ready as soon as the text is set.
        Label().SetText(c.text);
        EXPECT_EQ(Label().OutputText(), c.output);
        EXPECT_EQ(Label().GetText(), c.text) << "the label keeps the markup as written";
        // The counts must match before the loop indexes both lists, so a mismatch ends the test
        // here.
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
    // The 30 characters are 7 before the link, 12 and 8 for the colour tags, and 3 shown. Tags
    // keep their four vertices each although nothing of them is seen, which is what lets a link's
    // range index the mesh directly.
    ASSERT_EQ(mesh.VertexCount(), 4 * 30);
    // "Привет " is 35 units wide and the tags take no room: "м" starts there, in blue.
    EXPECT_EQ(mesh.GetVertex(76).position, (ui::Vec3{-165, 50, 0}));
    EXPECT_EQ(mesh.GetVertex(76).color, (ui::Color32{0, 0, 255, 255}));
    EXPECT_EQ(mesh.GetVertex(0).color, (ui::Color32{255, 255, 255, 255}));
    ASSERT_EQ(Label().HrefInfos().size(), 1u);
    // A box is x and y of its lower-left corner, then width and height: three glyphs of 5 from x
    // -165, on the line between y 40 and 50.
    EXPECT_EQ(Label().HrefInfos()[0].boxes, (std::vector<Rect>{{-165, 40, 15, 10}}));
}

// The output text says blue whatever linkColor is; the link's own colour appears in the mesh
// vertices. Putting another colour into the tag would change its length and with it each vertex
// range: here c is character 3 + 12 = 15, so the range is 60 to 67.
TEST_F(RichTextFixture, ALinkIsDrawnInTheLinkColourWithItsMarkupAndVerticesKept) {
    LoadLabel(R"({"sizeDelta": [400, 100]})", "[]", R"(, "linkColor": [0.4, 0.7, 1, 1])");
    Show("ab <a href=x>cd</a> e");
    EXPECT_EQ(Label().OutputText(), "ab <color=blue>cd</color> e");
    ASSERT_EQ(Label().HrefInfos().size(), 1u);
    const HrefInfo& link = Label().HrefInfos()[0];
    EXPECT_EQ(link.startIndex, 60);
    EXPECT_EQ(link.endIndex, 67);
    const auto& mesh = Label().GetMesh();
    // Converted in the way the label's colour is expected to be, so the comparison doesn't depend
    // on how 0.4 or 0.7 is rounded to a byte.
    const ui::Color32 light = ui::Color32::From({0.4f, 0.7f, 1, 1});
    for (int i = link.startIndex; i <= link.endIndex; ++i)
        EXPECT_EQ(mesh.GetVertex(i).color, light) << i;
    // Only the link: the text around it keeps the label's colour.
    EXPECT_EQ(mesh.GetVertex(link.startIndex - 1).color, (ui::Color32{255, 255, 255, 255}));
    EXPECT_EQ(mesh.GetVertex(mesh.VertexCount() - 1).color, (ui::Color32{255, 255, 255, 255}));
}

// A link has one box for each line it covers. In the wrapped case the label's left edge is -25 and
// "xx " takes 15, so "aaaa" starts at -10 and is 20 wide; "bbbb" starts again at -25, one line
// lower. A link with none of its characters in the mesh stays in the list with no boxes.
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
        // Each case brings its own label under the same path, so the one before has to go first.
        // LoadLabel then renews the fixture's pointer.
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
    // Started after the text is shown, so what is counted below comes from the two taps.
    engine::ScopedLogCapture log;
    Tap({0, 45});    // the first line's box
    Tap({-15, 35});  // the second line's
    EXPECT_EQ(clicks, (std::vector<std::string>{"w", "w"}));
    // Each click also writes the link's name to the log, at error level.
    EXPECT_EQ(log->Count("w"), 2u);
    EXPECT_EQ(log->Lines().front().level, engine::LogLevel::Error);
}

// The shown text is "xy cd": the second link starts three glyphs in, at x -185, and ends at -175,
// between y 40 and 50. A box takes in its left and bottom edges and leaves out its right and top
// ones, so a box of no size can't be hit.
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
    // A hit at the end shows that the listener works, so the silence before it means real misses.
    Tap({-185, 40});  // left and bottom edges are inside
    EXPECT_EQ(clicks, (std::vector<std::string>{"x"}));
}

// Both lines start at x -200 and lie on each other. The first link reaches to -180 and the second
// to -170, so a tap at -190 is inside both and goes to the link that comes first in the text,
// while one at -175 is inside the second alone.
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

// A listener set up in the scene is called without arguments, so HrefOpener reads the name from
// CurrentName while the event runs. Scene listeners run first, and the name is put back before the
// code listeners are called, which is why the lambda below sees an empty string.
TEST_F(RichTextFixture, SceneListenersReadTheNameWhileTheEventRuns) {
    LoadLabel(R"({"sizeDelta": [400, 100]})", "[]",
              R"(, "onHrefClick": [{"target": "Opener", "component": "HrefOpener",
                                   "operation": "OpenHref"}])");
    engine::Application::ClearOpenedUrls();
    std::string seen;
    Label().GetOnHrefClick().AddListener(
        [&](const std::string&) { seen = RichText::HrefClickEvent::CurrentName(); });
    Show("see <a href=https://example.com/a?b=1&c=2>the site</a>");
    // "see " takes 20 units, so the link covers x -180 to -140 on the first line, and this point
    // is inside it.
    Tap({-175, 45});
    EXPECT_EQ(engine::Application::OpenedUrls(),
              (std::vector<std::string>{"https://example.com/a?b=1&c=2"}));
    EXPECT_EQ(seen, "") << "code listeners get the name as their argument; it is gone by then";
    EXPECT_EQ(RichText::HrefClickEvent::CurrentName(), "");
    engine::Application::ClearOpenedUrls();
}

// No scene is needed: the opener's operation is plugged in as a resolved scene listener, and
// Invoke supplies the name that OpenHref reads.
TEST(HrefOpener, OpensOnlyWebAndMailAddressesAndLogsTheRest) {
    HrefOpener opener;
    RichText::HrefClickEvent event;
    event.PersistentListeners().SetResolved({[&] { opener.OpenHref(); }});
    // What counts is the scheme at the very start of the name, in either case of letters. A
    // leading space, a missing scheme or a web address further along the name is refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a?b=1", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:me@example.com?subject=&body=", true},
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
        // The opened list and the log start empty for each case. That lets the checks demand
        // exactly one address and no message, or no address and exactly one message.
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

// An event raised inside another's listener must give the outer name back when it ends. The inner
// event calls its scene listener before its code listener, hence "in" before "code in", and the
// second "out" is read after the inner event is over.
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

// `vertices` holds one index per tag that gets an image, counted in the output text. `realLength`
// is the label's own text in code points, with each such tag counted as 4.
struct QuadCase {
    const char* what;
    std::string text;
    std::vector<int> vertices;
    int realLength;
};

// The index is that of the last vertex of the tag's first character, 4 × start + 3. For "a<quad
// …/>b" the tag starts at character 1, giving 7, and the length is 1 + 4 + 1 = 6. Behind a link,
// the index counts the colour tags and the length the link's markup: 12 + 2 + 8 = 22 characters
// before the tag give 91, while 16 + 4 give 20.
TEST_F(RichTextFixture, InlineImageTagsGiveVertexIndexAndRealLength) {
    LoadLabel();
    // Tags refused as images keep their full length. The two long ones mark the limit: the fixed
    // parts take 31 characters with "ui#", so 225 more make a tag of 256, which is still an image,
    // and 226 make one of 257, which is text.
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
        // Read before a frame runs, because the mesh pass empties this list once it has used it.
        EXPECT_EQ(Label().ImagesVertexIndex(), c.vertices);
        EXPECT_EQ(Label().RealLength(), c.realLength);
    }
}

TEST_F(RichTextFixture, ATagLaidOutAsTextKeepsItsCharactersAndGetsNoImage) {
    LoadLabel();
    // A vertex with position, colour and texture coordinates all zero is what an image's
    // placeholder leaves in the mesh, so comparing with it tells hidden characters from drawn
    // ones.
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
    // The 36 characters of the tag count in full, with one letter on each side. As an image the
    // same tag would have counted 4 and given 6.
    EXPECT_EQ(Label().RealLength(), 38);
}

// Before the mesh pass the label has no image, so one is made under it. The pass then moves the
// image onto the placeholder and zeroes three of the four vertices of the tag's first character.
// The image's pivot is its centre, so half its size is added to the corner.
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
    // The tag starts at character 1, which owns vertices 4 to 7. Vertex 7, the index kept for the
    // image, is the corner that the image is placed on.
    EXPECT_EQ(mesh.GetVertex(7), hidden);
    EXPECT_EQ(mesh.GetVertex(6), hidden);
    EXPECT_EQ(mesh.GetVertex(5), hidden);
    EXPECT_EQ(mesh.GetVertex(4).position, (ui::Vec3{-195, 50, 0})) << "the first is left alone";
    EXPECT_TRUE(Label().ImagesVertexIndex().empty()) << "consumed by the mesh pass";

    // A mesh pass without a refresh moves nothing and hides nothing.
    image.Rect().anchoredPosition = {1, 2};
    // Rebuilding without setting the text finds the index list already used up, so the image keeps
    // the place given by hand and the placeholder's vertices come back as the generator made them.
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
    // With the pivot at the top, local y runs from 0 down. The text starts 200 to the left of the
    // pivot and "ab" takes 10, so the placeholder's corner is at x -190.
    Show("ab<quad name=ui#star size=20 width=1/>");
    const ui::PlacedRect labelRect = ui::Layout::Place(LabelObject());
    const ui::PlacedRect imageRect = ui::Layout::Place(*Scene().Find("UI/L/I"));
    // The placeholder sits after "ab", on the baseline of a line 22 high.
    const Vec2 corner = labelRect.pivotPoint + Vec2{-190, -20};
    // The placed rectangles are compared, not anchoredPosition, since the latter depends on the
    // image's anchors and pivot and would differ for the same place.
    EXPECT_EQ(imageRect.rect, (Rect{corner.x, corner.y, 20, 20}));
}

// The pool takes in images at any depth under the label, in the order of a depth-first walk, so I1
// inside Group comes before I2. Tags take images from the front; those left over are switched off.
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

    // A text without tags leaves the pool whole and switches its images off, ready for a later
    // text.
    Show("no images");
    EXPECT_EQ(Label().ImagesPool().size(), 3u) << "images are kept, never destroyed";
    for (const std::string& path : order)
        EXPECT_FALSE(Scene().Find(path)->IsActiveSelf()) << path;
    EXPECT_EQ(LabelObject().Children().size(), 3u);
}

// Images are gathered even if the first text has no tag. Otherwise the scene's own images would
// stay visible until a tag first came along.
TEST_F(RichTextFixture, ALabelWhoseFirstTextHasNoTagHidesTheImagesUnderIt) {
    LoadLabel(R"({"sizeDelta": [400, 100]})",
              R"([{"name": "I0", "components": [{"type": "Image"}]},
                  {"name": "Group", "components": [], "children": [{"name": "I1", "components": [{"type": "Image"}]}]}])");
    Show("plain text, no images");
    EXPECT_FALSE(Scene().Find("UI/L/I0")->IsActiveSelf());
    EXPECT_FALSE(Scene().Find("UI/L/Group/I1")->IsActiveSelf());
    EXPECT_TRUE(Scene().Find("UI/L/Group")->IsActiveSelf()) << "only image objects are hidden";
    Show("<quad name=a#b size=8 width=1/>");
    EXPECT_TRUE(Scene().Find("UI/L/I0")->IsActiveSelf()) << "the first tag takes the first image";
}

// The scene's image serves the first tag, and the two that are lacking are made as direct children
// of the label.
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
    // Three tags again, now of size 9: the pool is already long enough, so the child count must
    // not grow.
    Show(
        "<quad name=a#b size=9 width=1/><quad name=a#b size=9 width=1/>"
        "<quad name=a#b size=9 width=1/>");
    EXPECT_EQ(LabelObject().Children().size(), 3u) << "the pool serves the same tags again";
}

// The pool holds images that other code may destroy. Those gone are dropped before the tags are
// served, so I1 moves to the front and takes the one tag, as its size of 7 shows.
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
    // Made outside the label's own pool, so the label can know of it only by gathering anew. Were
    // the pool just topped up instead, a second image would be made and this one would not get the
    // size 6.
    ui::DefaultControls::CreateImage(LabelObject(), "Late");
    Show("<quad name=a#b size=6 width=1/>");
    ASSERT_EQ(Label().ImagesPool().size(), 1u);
    EXPECT_EQ(&Label().ImagesPool()[0]->GetGameObject(), Scene().Find("UI/L/Late"));
    EXPECT_EQ(Scene().Find("UI/L/Late")->Rect().sizeDelta, (Vec2{6, 6}));
}

// The tag starts at character 5 and its vertex would be 23, but the mesh has the 20 vertices of
// "line" and its line break. Size and visibility come from the tag itself; the place needs the
// vertex, so it is left as it was.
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

// Adds one image under the label to the base fixture, so the animator turns up at a known path.
struct GifFixture : RichTextFixture {
    void SetUp() override {
        LoadLabel(R"({"sizeDelta": [400, 100]})",
                  R"([{"name": "I", "components": [{"type": "Image"}]}])");
        image = Scene().Find("UI/L/I")->GetComponent<ui::Image>();
        // The animation's frames are taken from the image's current sprite, so it needs one before
        // the text is set.
        image->SetSprite(ui::Sprite::FromTexture(std::make_shared<render::Texture>(8, 8, "s")));
    }
    // Looked up anew on each call, because the component doesn't exist until the animation starts.
    ui::SpriteFrameAnimator* Animator() {
        return Scene().Find("UI/L/I")->GetComponent<ui::SpriteFrameAnimator>();
    }
    ui::Image* image = nullptr;
};

TEST_F(GifFixture, AGifSpriteNameStartsAFrameAnimation) {
    Label().SetText("<quad name=ui#gif_spin size=8 width=1/>");
    // Setting the text starts the one task that gathers the frames, before any frame has run.
    EXPECT_EQ(Scene().Tasks().Count(), 1u);
    for (int i = 0; i < 2; ++i)
        engine.RunFrame();
    // Two frames are not enough: the animator is added in the third, once it has its three
    // sprites.
    EXPECT_EQ(Animator(), nullptr) << "three frames are gathered one frame apart first";
    engine.RunFrame();
    ASSERT_NE(Animator(), nullptr);
    ASSERT_EQ(Animator()->Frames().size(), 3u);
    for (const ui::Sprite& frame : Animator()->Frames())
        EXPECT_EQ(frame.texture, image->GetSprite().texture) << "each frame is the image's sprite";
    EXPECT_FLOAT_EQ(Animator()->FrameGap(), 0.25f);
    EXPECT_TRUE(Animator()->IsEnabled());
}

// With the label's object switched off, setting the text doesn't start the task at all, so nothing
// is left waiting for the label to be switched on.
TEST_F(GifFixture, NoAnimationStartsOnAnInactiveLabel) {
    LabelObject().SetActive(false);
    Label().SetText("<quad name=ui#gif size=8 width=1/>");
    EXPECT_EQ(Scene().Tasks().Count(), 0u);
}

TEST_F(GifFixture, AnotherSpriteNameStopsTheAnimationForGood) {
    Label().SetText("<quad name=ui#gif size=8 width=1/>");
    // Four frames, one more than the three the animator needs to appear.
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    ASSERT_NE(Animator(), nullptr);
    // The same pool image now serves a tag with another kind of name. The animator is switched off
    // and stays on the object.
    Label().SetText("<quad name=ui#star size=8 width=1/>");
    EXPECT_FALSE(Animator()->IsEnabled());
    // A gif name comes back, and even after enough frames for a fresh start the animator that is
    // already there isn't switched on again.
    Label().SetText("<quad name=ui#gif2 size=8 width=1/>");
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    EXPECT_FALSE(Animator()->IsEnabled()) << "a disabled animator stays disabled";
}

// Markup read by hand, as the two tags are defined, without the label's patterns or its index
// arithmetic: where each link and each inline-image tag is.
bool IsWhiteSpace(char32_t c) {
    // The set is spelled out for whole code points and goes beyond ASCII, because the label ends a
    // name at white space such as U+00A0 too, and that character is among the random pieces.
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}
// The start is held to the text's length because substr throws for a position past the end. At the
// end itself the rest is empty, so a word doesn't match.
bool StartsAt(std::u32string_view s, size_t i, std::u32string_view word) {
    return s.substr(std::min(i, s.size())).starts_with(word);
}

// Both parts as the markup has them, in code points and without the tags around them.
struct LinkRead {
    std::u32string name;
    std::u32string shown;
};
// Left to right, each "<a href=" whose name (no '>', no white space) ends at a '>' and that has a
// "</a>" somewhere after, up to the first of those.
std::vector<LinkRead> ReadLinks(std::u32string_view text) {
    constexpr std::u32string_view open = U"<a href=";
    std::vector<LinkRead> links;
    size_t i = text.find(open);
    while (i != std::u32string_view::npos) {
        // The scan stops at the first '>', white space or the end of the text. Of these just '>'
        // makes a name, and the name must have at least one character.
        size_t j = i + open.size();
        while (j < text.size() && text[j] != U'>' && !IsWhiteSpace(text[j]))
            ++j;
        const bool named = j > i + open.size() && j < text.size() && text[j] == U'>';
        // Searching from right after the '>' for the first closing tag gives the shortest shown
        // text, which may be empty or span lines.
        const size_t close = named ? text.find(U"</a>", j + 1) : std::u32string_view::npos;
        if (close == std::u32string_view::npos) {
            // A failed opening gives up one character, not the whole stretch, because another may
            // follow inside it: in "<a href=<a href=u>x</a>" the first fails at the space and the
            // second is the link.
            i = text.find(open, i + 1);
            continue;
        }
        links.push_back({std::u32string(text.substr(i + open.size(), j - i - open.size())),
                         std::u32string(text.substr(j + 1, close - j - 1))});
        // The 4 is the length of "</a>". Going on after it keeps an opening inside the shown text
        // from becoming a link of its own: "<a href=u><a href=x>y</a>" is one link named u.
        i = text.find(open, close + 4);
    }
    return links;
}

// Digits with at most one '.', ending in a digit, and maybe a '%' after them.
bool IsTagNumber(std::u32string_view t) {
    // One '%' at most is taken off the end; a second one fails as a character that is no digit.
    if (t.ends_with(U'%'))
        t.remove_suffix(1);
    // So ".5" and "2.5" are numbers, while "2.", "." and empty text are not.
    if (t.empty() || t.back() < U'0' || t.back() > U'9')
        return false;
    int dots = 0;
    for (char32_t c : t) {
        if (c == U'.')
            ++dots;
        else if (c < U'0' || c > U'9')
            return false;
    }
    return dots <= 1;
}

// Positions count code points, as the mesh does, so four times `start` is the first vertex of the
// tag. The length includes the closing "/>".
struct TagRead {
    size_t start;  // in code points
    size_t length;
    bool image;  // the name has a '#' and the size is a plain number
};
// The tag "<quad name=NAME size=SIZE width=WIDTH/>" at `i`, with the shortest name that lets the
// rest follow. Neither number holds a space or a '/', so each ends at the first of them.
std::optional<TagRead> ReadTag(std::u32string_view s, size_t i) {
    constexpr size_t kOpen = std::u32string_view(U"<quad name=").size();
    // The search starts one character into the name, so a name can't be empty. When the rest
    // doesn't follow, the next " size=" is tried and the text up to it becomes part of the name.
    for (size_t q = s.find(U" size=", i + kOpen + 1); q != std::u32string_view::npos;
         q = s.find(U" size=", q + 1)) {
        // The 6 is the length of " size=", and the 7 further down that of " width=".
        const size_t sizeStart = q + 6;
        const size_t sizeEnd = s.find(U' ', sizeStart);
        // Giving up here misses nothing: a later " size=" would begin with a space, and there is
        // none left.
        if (sizeEnd == std::u32string_view::npos)
            break;
        const std::u32string_view size = s.substr(sizeStart, sizeEnd - sizeStart);
        if (!IsTagNumber(size) || !StartsAt(s, sizeEnd, U" width="))
            continue;
        const size_t widthStart = sizeEnd + 7;
        const size_t widthEnd = s.find(U'/', widthStart);
        if (widthEnd == std::u32string_view::npos ||
            !IsTagNumber(s.substr(widthStart, widthEnd - widthStart)) ||
            !StartsAt(s, widthEnd, U"/>"))
            continue;
        std::string number;
        // The size has passed IsTagNumber, so it holds just digits, '.' and '%', and each fits a
        // char unchanged.
        for (char32_t c : size)
            number += static_cast<char>(c);
        // The tag is still returned when it can carry no image, so that the caller skips the whole
        // of it. The size must be finite as a float: a long run of digits can match the pattern
        // and still be too large.
        const bool named = s.substr(i + kOpen, q - i - kOpen).find(U'#') != std::u32string::npos;
        const bool plain =
            !size.ends_with(U'%') && std::isfinite(std::strtof(number.c_str(), nullptr));
        return TagRead{i, widthEnd + 2 - i, named && plain};
    }
    return std::nullopt;
}
std::vector<TagRead> ReadTags(std::u32string_view text) {
    constexpr std::u32string_view open = U"<quad name=";
    std::vector<TagRead> tags;
    size_t i = text.find(open);
    while (i != std::u32string_view::npos) {
        std::optional<TagRead> tag = ReadTag(text, i);
        // Only a tag the generator lays out as one placeholder can carry an image; any other is
        // drawn as text, and the next "<quad name=" may still start one.
        if (tag && ui::TextGenerator::QuadPlaceholderLength(text.substr(i)) != tag->length)
            tag.reset();
        if (tag)
            tags.push_back(*tag);
        // After a tag the search goes on behind it; after a failed one it moves by a single
        // character, so that an opening inside the failed stretch is still found.
        i = text.find(open, tag ? i + tag->length : i + 1);
    }
    return tags;
}

// Random markup on a label large enough for every line: what the label made of it must agree
// with the hand reading, and its mesh with what the generator draws of the output text.
TEST_F(RichTextFixture, RandomMarkupAgreesWithAReadingByHandAndWithTheMesh) {
    // So large that no line wraps and none is cut off. The mesh then holds each character of the
    // output text, which the vertex count below relies on.
    LoadLabel(R"({"sizeDelta": [100000, 100000]})");
    // Single fragments make near misses and tags nested in each other; the whole tags at the end
    // make sure that enough valid markup turns up among them.
    const char* pieces[] = {"<a href=",
                            "</a>",
                            ">",
                            "<",
                            " ",
                            "\n",
                            "x",
                            "ж",
                            "#",
                            "/>",
                            "<quad name=",
                            " size=",
                            " width=",
                            "1",
                            "2.5",
                            ".",
                            "%",
                            "\u00A0",
                            "<a href=u>",
                            "a#b",
                            "<quad name=a#b size=3 width=1/>",
                            "<quad name=a#b size=4% width=1/>",
                            "<quad name=a#b size=.5 width=2%/>",
                            "<quad name=ab size=2 width=1/>"};
    const render::Vertex hidden{{0, 0, 0}, {0, 0, 0, 0}, {0, 0}};
    const ui::Color32 blue{0, 0, 255, 255};
    // The fixed seed repeats the same texts on each run with the same standard library, and the
    // trace below prints the text of a failing one.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 40);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text;
        for (int n = count(random); n > 0; --n)
            text += pieces[piece(random)];
        SCOPED_TRACE(text);
        Label().SetText(text);
        // Both sides are decoded because the vertex ranges count code points, while the label
        // takes and gives UTF-8.
        const std::u32string in = ui::DecodeUtf8(text);
        const std::u32string out = ui::DecodeUtf8(Label().OutputText());

        // Each link's range is its shown text between the colour tags; put the link markup back
        // in place of the colour tags and the label's own text comes out again.
        const std::vector<LinkRead> links = ReadLinks(in);
        const auto& infos = Label().HrefInfos();
        ASSERT_EQ(infos.size(), links.size());
        std::u32string back;
        size_t cursor = 0;
        for (size_t k = 0; k < infos.size(); ++k) {
            const int start = infos[k].startIndex, end = infos[k].endIndex;
            // A range covers whole characters, four vertices each. The smallest end allowed, start
            // - 1, is that of a link with empty shown text.
            ASSERT_TRUE(start % 4 == 0 && end % 4 == 3 && end >= start - 1) << k;
            const size_t first = static_cast<size_t>(start / 4);
            const size_t last = static_cast<size_t>((end + 1) / 4);
            // The opening colour tag has 12 characters and the closing one 8. This has to be
            // checked before the cuts below, since the subtraction would wrap round for a smaller
            // `first`; with `cursor` it also shows that the links don't overlap.
            ASSERT_TRUE(cursor + 12 <= first && last + 8 <= out.size()) << k;
            ASSERT_EQ(ui::EncodeUtf8(out.substr(first - 12, 12)), "<color=blue>") << k;
            ASSERT_EQ(ui::EncodeUtf8(out.substr(last, 8)), "</color>") << k;
            const std::u32string shown = out.substr(first, last - first);
            ASSERT_EQ(infos[k].name, ui::EncodeUtf8(links[k].name)) << k;
            ASSERT_EQ(ui::EncodeUtf8(shown), ui::EncodeUtf8(links[k].shown)) << k;
            // Adds the text since the last link and then this link in its original markup.
            // Comparing the sum with the input proves that the rewrite changed nothing besides the
            // tags.
            back += out.substr(cursor, first - 12 - cursor) + U"<a href=" + links[k].name + U">" +
                    shown + U"</a>";
            cursor = last + 8;
        }
        back += out.substr(cursor);
        ASSERT_EQ(ui::EncodeUtf8(back), text);

        // Images: one per tag the reading can process, its vertex the tag's first character's.
        std::vector<int> vertices;
        // One flag per vertex of the output text, set for those that an image's placeholder must
        // hide.
        std::vector<bool> hide(4 * out.size());
        // The length starts from the label's own text, but the tags are read from the output text,
        // where their vertices are. The two differ by the link markup.
        int realLength = static_cast<int>(in.size());
        for (const TagRead& tag : ReadTags(out)) {
            if (!tag.image)
                continue;
            vertices.push_back(static_cast<int>(4 * tag.start + 3));
            // Starts at the second vertex, because the placeholder's first one is left as drawn.
            for (size_t v = 4 * tag.start + 1; v < 4 * tag.start + 4; ++v)
                hide[v] = true;
            // Takes off the tag's length and adds the 4 that it counts as: a tag of 31 characters
            // lowers the length by 27.
            realLength += 4 - static_cast<int>(tag.length);
        }
        // Has to come before the frame, whose mesh pass uses up the list.
        ASSERT_EQ(Label().ImagesVertexIndex(), vertices);
        ASSERT_EQ(Label().RealLength(), realLength);
        engine.RunFrame();

        // The mesh: every character of the output text, the placeholders of images hidden and
        // nothing else, links in blue and each link vertex inside one of its boxes.
        const auto& mesh = Label().GetMesh();
        ASSERT_EQ(mesh.VertexCount(), static_cast<int>(4 * out.size()));
        // The comparison works both ways: a placeholder that is still drawn fails, and so does any
        // other vertex that has been zeroed.
        for (int v = 0; v < mesh.VertexCount(); ++v)
            ASSERT_EQ(mesh.GetVertex(v) == hidden, hide[static_cast<size_t>(v)]) << "vertex " << v;
        for (const auto& info : infos) {
            for (int v = info.startIndex; v <= info.endIndex; ++v) {
                // A link may have an image tag in its shown text. The hidden vertices have neither
                // the link's colour nor a place inside its boxes.
                if (hide[static_cast<size_t>(v)])
                    continue;
                ASSERT_EQ(mesh.GetVertex(v).color, blue) << "vertex " << v;
                const ui::Vec3 p = mesh.GetVertex(v).position;
                // Edges count as inside here, unlike for a tap, because glyph corners lie exactly
                // on the edges of the box around them.
                const bool boxed = std::any_of(info.boxes.begin(), info.boxes.end(), [&](Rect b) {
                    return b.x <= p.x && p.x <= b.XMax() && b.y <= p.y && p.y <= b.YMax();
                });
                ASSERT_TRUE(boxed || v == info.endIndex) << "vertex " << v << " of " << info.name;
            }
        }
    }
}

// The shown text is 1,048,576 characters. The link still starts at vertex 48, behind the 12
// characters of the colour tag, and ends at 4 × 1,048,588 - 1 = 4,194,351. The output is longer
// than the shown text by the 20 characters of the two colour tags.
TEST_F(RichTextFixture, AMegabyteLinkIsRewrittenWhole) {
    LoadLabel(R"({"sizeDelta": [400, 100]})");
    const std::string shown(1 << 20, 'x');
    Label().SetText("<a href=big>" + shown + "</a>");
    ASSERT_EQ(Label().HrefInfos().size(), 1u);
    EXPECT_EQ(Label().HrefInfos()[0].startIndex, 48);
    EXPECT_EQ(Label().HrefInfos()[0].endIndex, 4 * (12 + (1 << 20)) - 1);
    EXPECT_EQ(Label().OutputText().size(), shown.size() + 20);
}

// Each piece fails in its own way: a name cut short by a space, a whole opening with no closing
// tag after it, and an image tag whose size runs into the next tag. A megabyte of "<a href=x>"
// holds over 100,000 openings, so a search that ran to the end of the text from each of them would
// take quadratic time.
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

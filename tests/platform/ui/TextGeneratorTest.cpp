#include "platform/ui/TextGenerator.h"

#include <gtest/gtest.h>

#include <random>

#include "UiTestSupport.h"
#include "platform/ui/Utf8.h"

namespace {

using render::Mesh;
using render::Vertex;
using ui::MarkupMode;
using ui::Rect;
using ui::TextAnchor;
using ui::TextGenerator;
using ui::TextSettings;

// Size 10: glyphs 5 wide, ascent 8, descent 2, lines 10 high. The rectangle's top-left is (0, 0).
struct Layout {
    explicit Layout(float width = 1000, float height = 1000) {
        settings.font = &font;
        settings.fontSize = 10;
        settings.rect = Rect{0, -height, width, height};
    }
    const Mesh& Run(const std::string& text) {
        mesh.Clear();
        generator.Populate(text, settings, mesh);
        return mesh;
    }
    // The four vertices of character k.
    std::array<Vertex, 4> Quad(int k) const {
        return {mesh.GetVertex(4 * k), mesh.GetVertex(4 * k + 1), mesh.GetVertex(4 * k + 2),
                mesh.GetVertex(4 * k + 3)};
    }
    bool IsZeroSize(int k) const {
        auto q = Quad(k);
        return q[0].position == q[1].position && q[1].position == q[2].position &&
               q[2].position == q[3].position;
    }
    float Left(int k) const { return mesh.GetVertex(4 * k).position.x; }
    float Top(int k) const { return mesh.GetVertex(4 * k).position.y; }
    float Bottom(int k) const { return mesh.GetVertex(4 * k + 3).position.y; }

    uitest::FixedFont font;
    TextSettings settings;
    TextGenerator generator;
    Mesh mesh;
};

// Glyphs that show which face they came from: bold ones are wider, and sizes scale them. Asking
// for `rebuildOn` rebuilds the atlas, which moves every glyph: texture coordinates follow the
// atlas generation.
class FaceFont final : public render::Font {
public:
    render::FontMetrics Metrics(int s) override {
        return {0.8f * s, 0.2f * s, static_cast<float>(s)};
    }
    bool GetGlyph(char32_t c, int s, render::FontStyle style, render::Glyph& g) override {
        if (c == rebuildOn) {
            rebuildOn = 0;
            ++generation;
        }
        g = {};
        g.advance = (style == render::FontStyle::Bold ? 0.7f : 0.5f) * s;
        g.x1 = g.advance;
        g.y0 = -0.2f * s;
        g.y1 = 0.8f * s;
        g.u0 = g.v0 = 0.01f * static_cast<float>(generation);
        g.u1 = g.v1 = g.u0 + 0.01f;
        return true;
    }
    const render::Texture* Atlas() const override { return &m_atlas; }
    std::uint64_t AtlasGeneration() const override { return generation; }

    std::uint64_t generation = 1;
    char32_t rebuildOn = 0;

private:
    render::Texture m_atlas{64, 64, "atlas"};
};

float Width(const Layout& l, int k) {
    return l.Quad(k)[1].position.x - l.Quad(k)[0].position.x;
}

TEST(TextGenerator, FourVerticesPerCodePointWithMarkupIncluded) {
    struct Case {
        const char* text;
        int codePoints;
    } cases[] = {
        {"abc", 3},
        {"<b>ab</b>", 9},
        {"<i>a</i><color=#ff0000>b</color><size=20>c</size>", 49},
        {"a<quad name=ui#star size=32 width=1/>b", 38},
        {"<u>x</u>", 8},          // unknown tag
        {"<b>never closed", 15},  // unclosed tag
        {"Привет, мир", 11},      // 20 bytes of UTF-8
        {"a\xFF\xC3z", 4},        // two malformed sequences, each one U+FFFD
        {"line one\nline two", 17},
        {"", 0},
    };
    for (const Case& c : cases) {
        Layout l;
        EXPECT_EQ(l.Run(c.text).VertexCount(), 4 * c.codePoints) << c.text;
        EXPECT_EQ(static_cast<int>(l.generator.Characters().size()), c.codePoints) << c.text;
    }
}

TEST(TextGenerator, TagCharactersAreZeroSizeQuadsAtThePen) {
    Layout l;
    l.Run("a<b>b</b>c");
    // "<b>" is characters 1–3, the pen after "a" is at x = 5 on the first baseline (y = -8).
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(l.IsZeroSize(k)) << k;
        EXPECT_FLOAT_EQ(l.Quad(k)[0].position.x, 5);
        EXPECT_FLOAT_EQ(l.Quad(k)[0].position.y, -8);
    }
    // Tags take no room: "b" follows "a" directly, and "c" follows "b".
    EXPECT_FLOAT_EQ(l.Left(4), 5);
    EXPECT_FLOAT_EQ(l.Left(9), 10);
    EXPECT_FALSE(l.IsZeroSize(4));
}

TEST(TextGenerator, UnknownAndUnclosedTagsAreLaidOutAsText) {
    for (const char* text : {"<u>x</u>", "<b>x", "x</b>", "<color=nope>x</color>",
                             "<size=-3>x</size>", "<b><i>x</b></i>"}) {
        Layout l;
        l.Run(text);
        EXPECT_FALSE(l.IsZeroSize(0)) << text << ": '<' should be drawn";
        EXPECT_FLOAT_EQ(l.Left(1), 5) << text << ": the second character follows a visible first";
    }
    // Only the properly nested pair of "<b><i>x</b></i>" would be markup; here none is.
    Layout crossed;
    crossed.Run("<b><i>x</i>");
    EXPECT_FALSE(crossed.IsZeroSize(0));  // "<b>" is unclosed
    EXPECT_TRUE(crossed.IsZeroSize(3));   // "<i>…</i>" is a pair
}

TEST(TextGenerator, QuadIsOnePlaceholderOnItsFirstCharacter) {
    Layout l;
    l.Run("a<quad name=ui#star size=32 width=1.5/>b");
    auto q = l.Quad(1);
    EXPECT_FLOAT_EQ(q[0].position.x, 5);                     // top-left
    EXPECT_FLOAT_EQ(q[1].position.x, 53);                    // 32 · 1.5 wide
    EXPECT_FLOAT_EQ(q[3].position.x, 5);                     // bottom-left on the baseline...
    EXPECT_FLOAT_EQ(q[0].position.y - q[3].position.y, 32);  // ...32 high
    for (int k = 2; k <= 38; ++k)
        EXPECT_TRUE(l.IsZeroSize(k)) << k;
    // The placeholder takes its width on the line and its height in the line.
    EXPECT_FLOAT_EQ(l.Left(39), 53);
    EXPECT_FLOAT_EQ(q[3].position.y, l.Bottom(39) + 2);  // same baseline as "b" (descent 2)
    // It samples the atlas's clear corner, so drawing it shows nothing.
    for (const Vertex& v : q)
        EXPECT_EQ(v.uv, (ui::Vec2{0, 0}));
}

TEST(TextGenerator, ColorBoldItalicAndSizeAreHonoured) {
    Layout l;
    l.settings.color = {10, 20, 30, 255};
    l.Run("a<color=#ff000080>b</color><size=20>c</size><color=blue>d</color>");
    EXPECT_EQ(l.Quad(0)[0].color, (ui::Color32{10, 20, 30, 255}));
    EXPECT_EQ(l.Quad(18)[0].color, (ui::Color32{255, 0, 0, 128}));
    EXPECT_EQ(l.Quad(56)[0].color, (ui::Color32{0, 0, 255, 255}));
    // "c" at size 20 is 10 wide and 20 high, on the same baseline as "a".
    int c = 36;
    EXPECT_FLOAT_EQ(l.Quad(c)[1].position.x - l.Quad(c)[0].position.x, 10);
    EXPECT_FLOAT_EQ(l.Top(c) - l.Bottom(c), 20);
    EXPECT_FLOAT_EQ(l.Bottom(0) + 2, l.Bottom(c) + 4);
}

TEST(TextGenerator, BoldAndItalicAskTheFontForTheirFaces) {
    Layout l;
    l.Run("a<b>b<i>c</i></b><i>d</i>");
    EXPECT_EQ(l.font.styles[U'a'], render::FontStyle::Normal);
    EXPECT_EQ(l.font.styles[U'b'], render::FontStyle::Bold);
    EXPECT_EQ(l.font.styles[U'c'], render::FontStyle::BoldItalic);
    EXPECT_EQ(l.font.styles[U'd'], render::FontStyle::Italic);
}

TEST(TextGenerator, EachSizeAndStyleHasItsOwnGlyphsInATextAndFromOneLayoutToTheNext) {
    FaceFont font;
    Layout l;
    l.settings.font = &font;
    // "a" is character 0, 4, 18 and 26.
    l.Run("a<b>a</b><size=20>a</size>a");
    EXPECT_FLOAT_EQ(Width(l, 0), 5);
    EXPECT_FLOAT_EQ(Width(l, 4), 7);
    EXPECT_FLOAT_EQ(Width(l, 18), 10);
    EXPECT_FLOAT_EQ(Width(l, 26), 5);

    // The same generator, laid out again in another size and style, then with another font.
    l.settings.fontSize = 20;
    l.settings.fontStyle = render::FontStyle::Bold;
    l.Run("aa");
    EXPECT_FLOAT_EQ(Width(l, 0), 14);
    EXPECT_FLOAT_EQ(l.Left(1), 14);
    l.settings.fontStyle = render::FontStyle::Normal;
    l.Run("a");
    EXPECT_FLOAT_EQ(Width(l, 0), 10);
    uitest::FixedFont other;
    l.settings.font = &other;
    l.Run("a");
    EXPECT_EQ(l.Quad(0)[0].uv, (ui::Vec2{0.25f, 0.25f}));
}

TEST(TextGenerator, GlyphsMovedByAnAtlasRebuildAreLookedUpAgain) {
    FaceFont font;
    font.rebuildOn = U'z';
    Layout l;
    l.settings.font = &font;
    l.Run("aza");
    // "z" rebuilt the atlas: it and the "a" after it are where the new atlas has them.
    EXPECT_FLOAT_EQ(l.Quad(1)[0].uv.x, 0.02f);
    EXPECT_FLOAT_EQ(l.Quad(2)[0].uv.x, 0.02f);
    // Rebuilt again between layouts (another label's glyphs): the next layout finds every glyph
    // in the new atlas.
    font.generation = 3;
    l.Run("aza");
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(l.Quad(k)[0].uv.x, 0.03f) << k;
}

TEST(TextGenerator, TabIsFourSpacesAndLinesBreakAfterAnySpace) {
    Layout l;
    l.Run("a\tb\rc");
    EXPECT_TRUE(l.IsZeroSize(1));
    EXPECT_FLOAT_EQ(l.Left(2), 25);  // the tab is 20 wide
    EXPECT_TRUE(l.IsZeroSize(3));    // a carriage return takes no room
    EXPECT_FLOAT_EQ(l.Left(4), 30);
    // A tab and an ideographic space are places to break, like a space.
    for (const char* text : {"aa\tbb", "aa\u3000bb"}) {
        Layout narrow(22);
        narrow.Run(text);
        ASSERT_EQ(narrow.generator.Lines().size(), 2u) << text;
        EXPECT_FLOAT_EQ(narrow.Left(3), 0) << text;
        EXPECT_FLOAT_EQ(narrow.Left(4), 5) << text;
    }
}

TEST(TextGenerator, WordWrapBreaksAtSpacesAndInsideWordsTooLongForALine) {
    Layout words(22);
    words.Run("aaa bbb");
    EXPECT_FLOAT_EQ(words.Left(4), 0);  // "bbb" starts the second line
    EXPECT_FLOAT_EQ(words.Top(4), words.Top(0) - 10);
    ASSERT_EQ(words.generator.Lines().size(), 2u);

    Layout long_(12);
    long_.Run("aaaaa");
    ASSERT_EQ(long_.generator.Lines().size(), 3u);  // two per line
    EXPECT_FLOAT_EQ(long_.Left(2), 0);
    EXPECT_FLOAT_EQ(long_.Left(4), 0);

    Layout overflow(12);
    overflow.settings.horizontalOverflow = ui::HorizontalOverflow::Overflow;
    overflow.Run("aaaaa");
    EXPECT_EQ(overflow.generator.Lines().size(), 1u);
}

// A paragraph that opens with a list marker wraps its lines under its text, not under the marker:
// glyphs are 5 wide, a line holds eight.
TEST(TextGenerator, WrappedLinesOfAListItemHangUnderItsText) {
    struct Case {
        const char* text;
        int wrapped;  // the first character of the wrapped line
        float indent;
    } cases[] = {
        {"\u2022 aa bb cc", 8, 10},
        {"- aa bb cc", 8, 10},
        {"12. a bb cc", 9, 20},
        {"x\n3) aa bb cc", 11, 15},          // a marker after a line break
        {"\u2022 <b>aa</b> bb cc", 15, 10},  // tags take no room
        {"aa bb cc dd", 9, 0},               // no marker: back to the margin
        {"\u2022aa bb cc", 7, 0},            // a bullet without its space is text
        {"1234. aa bb", 9, 0},               // too many digits for a list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Layout layout(42);
        layout.Run(c.text);
        const auto& lines = layout.generator.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back().firstCharacter, c.wrapped);
        EXPECT_FLOAT_EQ(layout.Left(c.wrapped), c.indent);
    }
    // A marker wider than half the line hangs no further than half of it, and a word longer
    // than the line still breaks inside itself.
    Layout narrow(22);
    narrow.Run("123. aaaaaaaaaa");
    ASSERT_GE(narrow.generator.Lines().size(), 3u);
    for (size_t k = 1; k < narrow.generator.Lines().size(); ++k) {
        EXPECT_LE(narrow.Left(narrow.generator.Lines()[k].firstCharacter), 11.001f);
    }
}

TEST(TextGenerator, AlignmentPlacesLinesInTheRectangle) {
    struct Case {
        TextAnchor anchor;
        float left;
        float top;
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 0},     {TextAnchor::UpperCenter, 45, 0},
        {TextAnchor::UpperRight, 90, 0},   {TextAnchor::MiddleCenter, 45, -45},
        {TextAnchor::LowerRight, 90, -90},
    };
    for (const Case& c : cases) {
        Layout l(100, 100);
        l.settings.alignment = c.anchor;
        l.Run("ab");
        EXPECT_FLOAT_EQ(l.Left(0), c.left) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(l.Top(0), c.top) << static_cast<int>(c.anchor);
    }
}

TEST(TextGenerator, TruncationDropsLinesThatDontFitWithAllTheirCharacters) {
    Layout l(1000, 25);
    EXPECT_EQ(l.Run("one\ntwo\nthree").VertexCount(), 4 * 8);  // "one\ntwo\n"
    l.settings.verticalOverflow = ui::VerticalOverflow::Overflow;
    EXPECT_EQ(l.Run("one\ntwo\nthree").VertexCount(), 4 * 13);
    EXPECT_FLOAT_EQ(l.generator.PreferredHeight(), 30);
}

TEST(TextGenerator, RussianTextIsOneCharacterPerCodePoint) {
    Layout l;
    l.Run("Да <b>нет</b>");
    ASSERT_EQ(l.mesh.VertexCount(), 4 * 13);
    EXPECT_EQ(l.generator.Characters()[0].codePoint, U'Д');
    EXPECT_EQ(l.generator.Characters()[6].codePoint, U'н');
    EXPECT_FLOAT_EQ(l.Left(6), 15);  // "Да " is three advances; the tag takes none
}

TEST(TextGenerator, HiddenMarkupDropsTagsAndCollectsLinks) {
    Layout l;
    l.settings.markup = MarkupMode::Hidden;
    l.settings.links = true;
    l.Run("go <link=\"a\">here</link> or <link=b>там</link><u>");
    EXPECT_EQ(l.generator.ParsedText(), "go here or там<u>");
    ASSERT_EQ(l.generator.Links().size(), 2u);
    EXPECT_EQ(l.generator.Links()[0].GetLinkID(), "a");
    EXPECT_EQ(l.generator.Links()[0].firstCharacterIndex, 3);
    EXPECT_EQ(l.generator.Links()[0].characterCount, 4);
    EXPECT_EQ(l.generator.Links()[1].GetLinkID(), "b");
    EXPECT_EQ(l.generator.Links()[1].firstCharacterIndex, 11);
    EXPECT_EQ(l.generator.Links()[1].characterCount, 3);
    EXPECT_EQ(l.mesh.VertexCount(), 4 * 17);
}

TEST(TextGenerator, MissingGlyphsFallBackAndDontBreakTheVertexRule) {
    Layout l;
    l.Run("a\U0001F600b");  // the fixed font has nothing from U+10000 up; U+FFFD stands in
    EXPECT_EQ(l.mesh.VertexCount(), 12);
    EXPECT_FLOAT_EQ(l.Left(2), 10);
    Layout none;
    none.settings.font = nullptr;
    EXPECT_EQ(none.Run("<b>no font</b>").VertexCount(), 4 * 14);
}

TEST(TextGenerator, AnyInputKeepsFourVerticesPerCodePointWhenNothingIsCutOff) {
    // Markup-heavy noise: whatever it holds, the mesh stays addressable by character index.
    const std::string alphabet = "<>/=#\"' abизbicolorsizequadwidthlink0123456789\n\xFF";
    std::mt19937 random(1234);
    for (int run = 0; run < 300; ++run) {
        std::string text;
        int length = static_cast<int>(random() % 80);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        Layout l(50, 100000);
        l.Run(text);
        EXPECT_EQ(l.mesh.VertexCount(), 4 * static_cast<int>(ui::DecodeUtf8(text).size())) << text;
    }
}

}  // namespace

namespace {

// However large a text asks to be, its glyphs are made at most the largest pixel size.
TEST(TextSizeLimit, HugeSizesAreLaidOutAtTheLargestPixelSize) {
    const struct {
        const char* text;
        int fontSize;
        float pixelsPerUnit;
        float advance;  // of the W, in local units
    } cases[] = {
        {"<size=20000>W</size>", 10, 1, 512},
        {"<size=1e30>W</size>", 10, 1, 512},
        {"W", 50000, 1, 512},
        {"<size=600>W</size>", 10, 3, 512.0f / 3},
        {"<size=600>W</size>", 10, 1, 300},
    };
    for (const auto& c : cases) {
        Layout l;
        l.settings.fontSize = c.fontSize;
        l.settings.pixelsPerUnit = c.pixelsPerUnit;
        l.settings.horizontalOverflow = ui::HorizontalOverflow::Overflow;
        l.settings.verticalOverflow = ui::VerticalOverflow::Overflow;
        l.Run(c.text);
        EXPECT_LE(l.font.largestSize, TextGenerator::kMaxPixelSize) << c.text;
        const auto& chars = l.generator.Characters();
        auto w = std::find_if(chars.begin(), chars.end(),
                              [](const ui::CharacterInfo& i) { return i.codePoint == U'W'; });
        ASSERT_NE(w, chars.end()) << c.text;
        EXPECT_NEAR(w->box.width, c.advance, 1e-3) << c.text;
    }
}

}  // namespace

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
constexpr std::array<std::string_view, 9> EnumNames(TextAnchor) {
    return {"upperLeft",   "upperCenter", "upperRight",  "middleLeft", "middleCenter",
            "middleRight", "lowerLeft",   "lowerCenter", "lowerRight"};
}

enum class HorizontalOverflow { Wrap, Overflow };
constexpr std::array<std::string_view, 2> EnumNames(HorizontalOverflow) {
    return {"wrap", "overflow"};
}

enum class VerticalOverflow { Truncate, Overflow };
constexpr std::array<std::string_view, 2> EnumNames(VerticalOverflow) {
    return {"truncate", "overflow"};
}

// What markup becomes in the mesh. The UI label keeps every character of its text, tags included
// (each tag character a zero-size quad at the pen), so vertex 4k..4k+3 always belongs to code
// point k. The text-mesh label drops tag characters and understands links.
enum class MarkupMode { TagQuads, Hidden };

struct TextSettings {
    render::Font* font = nullptr;
    int fontSize = 14;
    render::FontStyle fontStyle = render::FontStyle::Normal;
    Color32 color{255, 255, 255, 255};
    bool richText = true;
    Rect rect;  // where to lay out, in local units
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    float lineSpacing = 1;
    // Pixels per local unit, so glyphs are drawn at the size they appear on the screen.
    float pixelsPerUnit = 1;
    MarkupMode markup = MarkupMode::TagQuads;
    bool links = false;  // <link="id">…</link>, only with MarkupMode::Hidden
    // Whether to fill Characters(); a label that only draws can skip it.
    bool characterTable = true;
};

// One laid-out character. In TagQuads mode there is one per code point of the text; in Hidden mode
// one per code point outside tags.
struct CharacterInfo {
    char32_t codePoint = 0;
    int sourceIndex = 0;  // code point index in the text
    int line = 0;
    bool isTag = false;
    Rect box;  // pen to pen + advance, line bottom to line top, local units
};

struct LineInfo {
    int firstCharacter = 0;
    int characterCount = 0;
    float baseline = 0;
    float top = 0;
    float bottom = 0;
    float width = 0;
};

struct LinkInfo {
    std::string id;
    int firstCharacterIndex = 0;  // into the characters
    int characterCount = 0;
    const std::string& GetLinkID() const { return id; }
};

// Lays out text with markup into quads, four vertices per character (top-left, top-right,
// bottom-right, bottom-left), word-wrapped and aligned in a rectangle. Understood markup:
// <b> <i> <color=#rrggbb[aa]|name> <size=N> and their closing tags, and <quad name=… size=N
// width=W/> (one placeholder quad, size N high and N·W wide, on its first character). A tag that
// is unknown, malformed or not closed in order is laid out as text. Characters that are not drawn
// (spaces, line breaks, tags, code points the font lacks) get zero-size quads at the pen. Lines
// that don't fit a truncating rectangle are left out with all their characters. Reuse one
// generator: it keeps its buffers. Glyphs are drawn at most kMaxPixelSize pixels high: text asked
// larger is laid out at that size, so one size tag can't make a glyph of gigabytes.
class TextGenerator {
public:
    static constexpr int kMaxPixelSize = 1024;

    struct Tag;  // the generator's own: one parsed tag

    TextGenerator();
    ~TextGenerator();
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    void Populate(std::string_view utf8, const TextSettings& settings, render::Mesh& mesh);
    void Populate(std::u32string_view text, const TextSettings& settings, render::Mesh& mesh);

    // A tag, '<' to '>', is markup only up to this many code points.
    static constexpr size_t kMaxTagLength = 256;
    // The code points of the <quad …/> tag that opens `text` when a rich-text layout with tags as
    // quads makes it one placeholder; 0 when the tag is laid out as text.
    static size_t QuadPlaceholderLength(std::u32string_view text);

    const std::vector<CharacterInfo>& Characters() const { return m_chars; }
    const std::vector<LineInfo>& Lines() const { return m_lines; }
    const std::vector<LinkInfo>& Links() const { return m_links; }
    // The text's own extent without wrapping limits on height: what a fitter sizes to.
    float PreferredHeight() const { return m_preferredHeight; }
    float PreferredWidth() const { return m_preferredWidth; }
    // The text without its markup (Hidden mode), as UTF-8.
    std::string ParsedText() const;

private:
    struct Style {
        bool bold = false;
        bool italic = false;
        float size = 14;
        Color32 color;
        int link = -1;
    };
    struct Quad {
        float size;
        float width;
        size_t character;  // its placeholder's index in the laid-out characters
    };
    // Laid-out characters [begin, end) of one style, none of them a tag's.
    struct Run {
        size_t begin;
        size_t end;
        std::uint32_t face;  // index into m_metrics
    };
    struct LineMetrics {
        float ascent;
        float descent;
        float height;
        float width;
    };
    struct Metrics {
        int pixelSize;
        render::FontStyle style;
        float ascent;
        float descent;
        float lineHeight;
    };
    // The room a glyph takes on its line, in local units.
    struct GlyphRoom {
        float advance;
        bool space;   // a line may break after it
        bool breaks;  // takes room and isn't a space: a line may break before it
    };
    // A glyph's four vertices in local units, with the pen on the baseline at the origin and no
    // colour; offsets are -0 when it draws nothing, as adding -0 keeps any pen position exactly.
    struct GlyphQuad {
        render::Vertex corners[4];
    };
    // One laid-out character.
    struct Placed {
        int ref;              // glyph slot, or -1 - index into m_quads
        std::uint32_t color;  // Color32's bytes: unlike a char's, its stores alias nothing
        float x;
        float advance;
    };
    struct GlyphKey {
        std::uint32_t face;  // index into m_metrics
        char32_t codePoint;
    };
    // Grows but never clears: every slot a layout reads, it has written first.
    template <class T>
    class Scratch {
    public:
        T* Reserve(size_t count);
        const T* Data() const { return m_data.get(); }

    private:
        std::unique_ptr<T[]> m_data;
        size_t m_capacity = 0;
    };

    // Where shaping is on the current line. Floats and integers alternate: side by side, the
    // widths would be moved as one vector, costing shuffles in the loop.
    struct Pen {
        float x;
        size_t i;  // into the text
        float committedWidth;
        size_t n;  // characters laid out
        float pendingWidth;
        size_t breakAt;
        bool lineHasGlyph;
    };

    static GlyphQuad EmptyQuad();
    static void PlaceKnownGlyphs(Pen& pen, const char32_t* text, size_t stop, const int* direct,
                                 const GlyphRoom* rooms,
                                 const std::vector<std::pair<std::uint64_t, int>>& others,
                                 std::uint32_t face, std::uint32_t color, float maxWidth,
                                 Placed* placed, int* sources);
    void FindTags(std::u32string_view text, const TextSettings& settings, float baseSize);
    void Shape(std::u32string_view text, const TextSettings& settings);
    void Emit(std::u32string_view text, const TextSettings& settings, render::Mesh& mesh);
    const Metrics& MetricsFor(const Style& style, const TextSettings& settings);
    std::uint32_t FaceOfStyle(std::uint32_t style, const TextSettings& settings);
    int GlyphSlot(std::uint32_t face, char32_t codePoint, const TextSettings& settings, float unit);
    int LoadGlyph(std::uint32_t face, char32_t codePoint, const TextSettings& settings, float unit);
    void ForgetGlyphLookups();

    std::u32string m_decoded;  // the text of the last layout
    std::vector<Tag> m_tags;   // its markup
    std::vector<size_t> m_open;
    std::vector<std::uint32_t> m_stack;
    std::vector<Style> m_styles;
    std::vector<Quad> m_quads;
    // The laid-out characters, and their code points' indices in the text where those aren't
    // their own (a text-mesh label's table).
    Scratch<Placed> m_placed;
    Scratch<int> m_sources;
    size_t m_count = 0;
    std::vector<CharacterInfo> m_chars;
    std::vector<LineInfo> m_lines;
    std::vector<LinkInfo> m_links;
    std::vector<Run> m_runs;
    std::vector<size_t> m_lineStarts;
    std::vector<float> m_lineWidths;
    std::vector<LineMetrics> m_lineMetrics;
    std::vector<Metrics> m_metrics;
    std::vector<int> m_styleMetrics;  // index into m_metrics per style, -1 until asked
    // This layout's glyphs: slot 0 draws nothing, slot 1 is a tag's character. The tables find a
    // face's code point's slot, -1 until looked up: one per face below kDirectGlyphs, one hash
    // for the rest.
    std::vector<GlyphRoom> m_glyphRoom;
    std::vector<GlyphQuad> m_glyphQuads;
    std::vector<GlyphKey> m_glyphKeys;  // what the tables hold, to empty them again
    std::vector<std::vector<int>> m_directSlots;
    std::vector<std::pair<std::uint64_t, int>> m_otherSlots;
    size_t m_otherCount = 0;
    float m_preferredHeight = 0;
    float m_preferredWidth = 0;
};

}  // namespace ui

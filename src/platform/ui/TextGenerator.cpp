/*
 * Lays out a string with optional markup inside a rectangle and appends four vertices per emitted
 * character to a mesh. Populate runs three passes that share member buffers and depend on this
 * order: FindTags records the matched tags, Shape picks glyphs, pen positions and line breaks, and
 * Emit aligns the lines and writes the vertices and the optional character table. Inside Shape,
 * PlaceKnownGlyphs handles glyphs already looked up and hands back anything else, which GlyphSlot
 * then resolves and remembers. Glyph slots hold for one Shape only. ParsedText reads the text and
 * tags the last Populate left behind.
 */
#include "platform/ui/TextGenerator.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/ui/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui {

// The hot loops' state stays in registers only if their helpers are inlined.
#if defined(__GNUC__)
#define ALWAYS_INLINE __attribute__((always_inline))
#else
#define ALWAYS_INLINE
#endif

namespace {

constexpr size_t kMaxTagLength = TextGenerator::kMaxTagLength;

// ParseTag matches the names case-sensitively. Quad is the odd one out: it stands for a
// placeholder with a size of its own, while the others change the style of what they enclose.
enum class TagName { B, I, Color, Size, Link, Quad };
enum class TagKind { Open, Close, SelfClosing };

}  // namespace

// One tag, with its positions counted in code points. ParseTag may have set some fields before it
// refuses a tag, so FindTags stores one only after ParseTag has returned true.
struct TextGenerator::Tag {
    size_t start = 0;
    size_t end = 0;  // index of the closing '>'
    TagName name = TagName::B;
    TagKind kind = TagKind::Open;
    Color32 color;
    // The new size for a size tag; for a quad its height, which is the label's font size unless
    // the tag gives another.
    float number = 0;
    // A quad's width as a multiple of its height: number 20 with width 1.5 advances the pen by 30.
    float width = 1;
    std::string link;
    // Set once the tag has found its partner, or at once if it is self-closing. FindTags erases
    // the rest, so they are laid out as ordinary characters.
    bool matched = false;
};

namespace {

using Tag = TextGenerator::Tag;

bool StartsWith(std::u32string_view s, std::u32string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Strips one pair of equal quotes. A single quote character, or quotes that differ, come back
// unchanged.
std::u32string_view Unquote(std::u32string_view v) {
    if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Succeeds only when the whole value is one finite number. For 12px it returns false although out
// already holds 12, so callers must not use out after a failure.
bool ParseNumber(std::u32string_view v, float& out) {
    v = Unquote(v);
    // The length limit keeps the copy below inside buffer; from_chars takes an end pointer, so no
    // terminator is written.
    if (v.empty() || v.size() > 32)
        return false;
    char buffer[33];
    for (size_t i = 0; i < v.size(); ++i) {
        // The cast would cut a wider code point down to one byte: U+0131 would become 0x31, the
        // digit 1.
        if (v[i] > 0x7F)
            return false;
        buffer[i] = static_cast<char>(v[i]);
    }
    auto [end, ec] = std::from_chars(buffer, buffer + v.size(), out);
    // The end test refuses trailing characters. The finiteness test is needed because from_chars
    // also reads inf and nan.
    return ec == std::errc() && end == buffer + v.size() && std::isfinite(out);
}

// Returns -1 for anything that is not a hexadecimal digit, on which ParseColor refuses the whole
// colour.
int HexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

struct NamedColor {
    std::u32string_view name;
    Color32 color;
};
// Searched from front to back with an exact comparison, so only these lowercase spellings are
// found. All entries are opaque.
constexpr NamedColor kNamedColors[] = {
    {U"aqua", {0, 255, 255, 255}},     {U"black", {0, 0, 0, 255}},
    {U"blue", {0, 0, 255, 255}},       {U"brown", {165, 42, 42, 255}},
    {U"cyan", {0, 255, 255, 255}},     {U"darkblue", {0, 0, 160, 255}},
    {U"fuchsia", {255, 0, 255, 255}},  {U"green", {0, 128, 0, 255}},
    {U"grey", {128, 128, 128, 255}},   {U"lightblue", {173, 216, 230, 255}},
    {U"lime", {0, 255, 0, 255}},       {U"magenta", {255, 0, 255, 255}},
    {U"maroon", {128, 0, 0, 255}},     {U"navy", {0, 0, 128, 255}},
    {U"olive", {128, 128, 0, 255}},    {U"orange", {255, 165, 0, 255}},
    {U"purple", {128, 0, 128, 255}},   {U"red", {255, 0, 0, 255}},
    {U"silver", {192, 192, 192, 255}}, {U"teal", {0, 128, 128, 255}},
    {U"white", {255, 255, 255, 255}},  {U"yellow", {255, 255, 0, 255}},
};

// Accepts a hash sign with 3, 4, 6 or 8 hexadecimal digits, or a name from the table. The forms
// with 3 and 6 digits get alpha 255. On failure out keeps its old value.
bool ParseColor(std::u32string_view v, Color32& out) {
    v = Unquote(v);
    if (!v.empty() && v.front() == U'#') {
        v.remove_prefix(1);
        int d[8] = {};
        // Must come before the loop: d holds eight digits, and the lambdas below count on a
        // complete set of them.
        if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8)
            return false;
        for (size_t i = 0; i < v.size(); ++i) {
            d[i] = HexDigit(v[i]);
            if (d[i] < 0)
                return false;
        }
        auto byte = [&](size_t i) { return static_cast<unsigned char>(d[i] * 16 + d[i + 1]); };
        // Multiplying by 17 repeats the digit, so the short form covers the full range: #f80 gives
        // 15 * 17 = 255, 8 * 17 = 136 and 0.
        auto nibble = [&](size_t i) { return static_cast<unsigned char>(d[i] * 17); };
        if (v.size() >= 6) {
            out = {byte(0), byte(2), byte(4),
                   v.size() == 8 ? byte(6) : static_cast<unsigned char>(255)};
        } else {
            out = {nibble(0), nibble(1), nibble(2),
                   v.size() == 4 ? nibble(3) : static_cast<unsigned char>(255)};
        }
        return true;
    }
    for (const auto& named : kNamedColors) {
        if (named.name == v) {
            out = named.color;
            return true;
        }
    }
    return false;
}

// The attributes of <quad …/>: whitespace-separated key=value pairs, values optionally quoted.
bool ParseQuad(std::u32string_view attributes, float defaultSize, Tag& tag) {
    // Defaults for attributes the tag leaves out: a square as high as the label's font size.
    tag.number = defaultSize;
    tag.width = 1;
    size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && (attributes[i] == U' ' || attributes[i] == U'\t'))
            ++i;
        if (i >= attributes.size())
            break;
        size_t keyStart = i;
        while (i < attributes.size() && attributes[i] != U'=' && attributes[i] != U' ')
            ++i;
        std::u32string_view key = attributes.substr(keyStart, i - keyStart);
        // A word without an equals sign makes the whole tag invalid, while a well-formed pair with
        // an unknown key is passed over.
        if (i >= attributes.size() || attributes[i] != U'=')
            return false;
        ++i;
        size_t valueStart = i;
        if (i < attributes.size() && (attributes[i] == U'"' || attributes[i] == U'\'')) {
            char32_t quote = attributes[i++];
            while (i < attributes.size() && attributes[i] != quote)
                ++i;
            // The quote was never closed, so there is no telling where the value ends.
            if (i >= attributes.size())
                return false;
            ++i;
        } else {
            while (i < attributes.size() && attributes[i] != U' ' && attributes[i] != U'\t')
                ++i;
        }
        // The value still has its quotes here; ParseNumber removes them.
        std::u32string_view value = attributes.substr(valueStart, i - valueStart);
        // Zero is allowed for both keys, and a key given twice keeps its last value.
        if (key == U"size") {
            if (!ParseNumber(value, tag.number) || tag.number < 0)
                return false;
        } else if (key == U"width") {
            if (!ParseNumber(value, tag.width) || tag.width < 0)
                return false;
        }
    }
    return true;
}

// Reads what stands between the brackets. A false return means the text is no tag, and the caller
// then leaves it to be shown as written. Link tags count only when links is set; fontSize serves
// just as a quad's default size.
bool ParseTag(std::u32string_view content, bool links, float fontSize, Tag& tag) {
    if (content == U"b" || content == U"i") {
        tag.name = content == U"b" ? TagName::B : TagName::I;
        tag.kind = TagKind::Open;
        return true;
    }
    if (content == U"/b" || content == U"/i") {
        tag.name = content == U"/b" ? TagName::B : TagName::I;
        tag.kind = TagKind::Close;
        return true;
    }
    if (StartsWith(content, U"color=")) {
        tag.name = TagName::Color;
        tag.kind = TagKind::Open;
        return ParseColor(content.substr(6), tag.color);
    }
    if (content == U"/color") {
        tag.name = TagName::Color;
        tag.kind = TagKind::Close;
        return true;
    }
    if (StartsWith(content, U"size=")) {
        tag.name = TagName::Size;
        tag.kind = TagKind::Open;
        // Unlike a quad, a size tag must be greater than zero.
        return ParseNumber(content.substr(5), tag.number) && tag.number > 0;
    }
    if (content == U"/size") {
        tag.name = TagName::Size;
        tag.kind = TagKind::Close;
        return true;
    }
    // The fifth character has to be a space or the closing slash, so that a longer word starting
    // with quad is not taken for one; the length test makes reading it valid. The slice passed on
    // drops the name and the slash: from "quad size=20/" it leaves " size=20".
    if (StartsWith(content, U"quad") && content.size() >= 5 && content.back() == U'/' &&
        (content[4] == U' ' || content[4] == U'/')) {
        tag.name = TagName::Quad;
        tag.kind = TagKind::SelfClosing;
        return ParseQuad(content.substr(4, content.size() - 5), fontSize, tag);
    }
    if (links && StartsWith(content, U"link=")) {
        tag.name = TagName::Link;
        tag.kind = TagKind::Open;
        std::u32string_view id = Unquote(content.substr(5));
        // The id is stored as UTF-8 and may be empty.
        tag.link = EncodeUtf8(id);
        return true;
    }
    if (links && content == U"/link") {
        tag.name = TagName::Link;
        tag.kind = TagKind::Close;
        return true;
    }
    return false;
}

// The '>' that closes the tag opening at `start`, or npos: the first '>' with no '<' before it,
// within the length limit.
size_t TagEnd(std::u32string_view text, size_t start) {
    // The limit counts both brackets, and it bounds how far one opening bracket can make the scan
    // run.
    const size_t limit = std::min(text.size(), start + kMaxTagLength);
    size_t close = start + 1;
    while (close < limit && text[close] != U'>' && text[close] != U'<')
        ++close;
    return close < limit && text[close] == U'>' ? close : std::u32string_view::npos;
}

}  // namespace

// Counts the code points of the quad tag that opens the text, brackets included, or returns 0 if
// there is none. The shortest form, quad/ in brackets, gives 7. The font size passed to ParseTag
// is arbitrary because only the tag's name and extent are used.
size_t TextGenerator::QuadPlaceholderLength(std::u32string_view text) {
    if (text.empty() || text.front() != U'<')
        return 0;
    const size_t close = TagEnd(text, 0);
    if (close == std::u32string_view::npos)
        return 0;
    Tag tag;
    if (!ParseTag(text.substr(1, close - 1), false, 1.0f, tag) || tag.name != TagName::Quad)
        return 0;
    return close + 1;
}

namespace {

// Latin, Greek and Cyrillic find their glyph slot by index; other code points by hash.
constexpr char32_t kDirectGlyphs = 0x500;
// Slots 0 and 1 are reserved and draw nothing: this one for line breaks, kTagSlot for the
// characters of tags, which Emit must be able to tell apart. Shape creates both before any glyph,
// so real glyphs start at slot 2.
constexpr int kEmptySlot = 0;

// The code points of the list marker that opens a paragraph, its space included: a bullet
// ("• ", "- ", "* ", "– ", "· ") or a number of up to three digits ("3. ", "12) "); 0 for none.
size_t ListMarkerLength(std::u32string_view paragraph) {
    auto spaceAt = [&](size_t at) { return at < paragraph.size() && paragraph[at] == U' '; };
    if (paragraph.empty())
        return 0;
    switch (paragraph[0]) {
        case U'\u2022':
        case U'-':
        case U'*':
        case U'\u2013':
        case U'\u00b7':
            return spaceAt(1) ? 2 : 0;
        default:
            break;
    }
    size_t digits = 0;
    // Reads up to four digits so that a number with four or more can be told from one with three
    // and refused. For "12) " it stops at 2, finds the bracket and the space, and the result is 4.
    while (digits < paragraph.size() && digits < 4 && paragraph[digits] >= U'0' &&
           paragraph[digits] <= U'9')
        ++digits;
    if (digits == 0 || digits > 3 || digits >= paragraph.size())
        return 0;
    if ((paragraph[digits] == U'.' || paragraph[digits] == U')') && spaceAt(digits + 1))
        return digits + 2;
    return 0;
}
constexpr int kTagSlot = 1;
// Marks a free table entry. A real key would need a face of 0xFFFFFFFF to equal it, and faces are
// small indices into m_metrics.
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

std::uint64_t OtherKey(std::uint32_t face, char32_t c) {
    return (std::uint64_t{face} << 32) | c;
}

// The multiplication carries differences in the key's low bits upwards, so the upper half is taken
// before the caller masks it to the table size.
size_t OtherHash(std::uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
}

// The slot of a code point outside the direct range, -1 when not looked up yet: linear probing in
// a table whose size is a power of two, or which is empty.
ALWAYS_INLINE inline int FindOtherSlot(const std::vector<std::pair<std::uint64_t, int>>& table,
                                       std::uint64_t key) {
    if (table.empty())
        return -1;
    // The size being a power of two lets a mask replace the remainder. The loop has no other exit
    // than a match or a free entry, and LoadGlyph guarantees a free one by keeping the table at
    // most half full.
    const size_t mask = table.size() - 1;
    for (size_t h = OtherHash(key) & mask;; h = (h + 1) & mask) {
        if (table[h].first == key)
            return table[h].second;
        if (table[h].first == kNoKey)
            return -1;
    }
}

// Where the next tag may start, at or after `from`: the next '<', or the end.
size_t FindTagStart(std::u32string_view text, size_t from) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi32(U'<');
    for (; from + 4 <= text.size(); from += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        // Each matching code point sets four bits of the mask. If the third of four matches, the
        // lowest set bit is 8, and 8 / 4 = 2 is its offset from the first.
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi32(v, lt));
        if (mask != 0)
            return from + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask))) / 4;
    }
#endif
    // Finishes the last code points that do not fill a vector, or does the whole search without
    // SSE2.
    for (; from < text.size(); ++from) {
        if (text[from] == U'<')
            return from;
    }
    return text.size();
}

// Spaces are where a line may break. They never cause a wrap themselves, so they can run past the
// right edge. 0x3000 is the ideographic space.
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

static_assert(sizeof(render::Vertex) == 6 * sizeof(float) &&
                  offsetof(render::Vertex, color) == 3 * sizeof(float) &&
                  offsetof(render::Vertex, uv) == 4 * sizeof(float),
              "vertices are written as six floats");

// A character's four vertices: its glyph's corners moved to the pen and coloured.
ALWAYS_INLINE inline void PutGlyph(render::Vertex* out, const render::Vertex* corners, float px,
                                   float baseline, std::uint32_t color) {
#if defined(__SSE2__)
    // The 96 bytes as six vectors: x y z colour | u v x y | z colour u v, twice. The pen is added
    // to positions and -0 (which changes nothing) to texture coordinates; z and colour are zero
    // bits in the corners, so colour goes in with an or.
    const float* src = reinterpret_cast<const float*>(corners);
    float* dst = reinterpret_cast<float*>(out);
    const __m128 pen = _mm_setr_ps(px, baseline, 0.0f, 0.0f);
    // The low half leaves u and v alone, the high half moves the x and y of the next vertex.
    const __m128 penHigh = _mm_movelh_ps(_mm_set1_ps(-0.0f), pen);
    const __m128i c = _mm_cvtsi32_si128(static_cast<int>(color));
    // A shift by 12 bytes puts the colour in the last of the four floats, the shift by 4 below
    // puts it in the second, matching where the colour falls in each vector.
    const __m128 colorLast = _mm_castsi128_ps(_mm_slli_si128(c, 12));
    const __m128 colorSecond = _mm_castsi128_ps(_mm_slli_si128(c, 4));
    // The colour goes in after the addition, because float arithmetic on its bits could change
    // them.
    _mm_storeu_ps(dst, _mm_or_ps(_mm_add_ps(_mm_loadu_ps(src), pen), colorLast));
    _mm_storeu_ps(dst + 4, _mm_add_ps(_mm_loadu_ps(src + 4), penHigh));
    _mm_storeu_ps(dst + 8, _mm_or_ps(_mm_loadu_ps(src + 8), colorSecond));
    _mm_storeu_ps(dst + 12, _mm_or_ps(_mm_add_ps(_mm_loadu_ps(src + 12), pen), colorLast));
    _mm_storeu_ps(dst + 16, _mm_add_ps(_mm_loadu_ps(src + 16), penHigh));
    _mm_storeu_ps(dst + 20, _mm_or_ps(_mm_loadu_ps(src + 20), colorSecond));
#else
    const Color32 c = std::bit_cast<Color32>(color);
    for (int v = 0; v < 4; ++v) {
        out[v] = {
            {px + corners[v].position.x, baseline + corners[v].position.y, 0}, c, corners[v].uv};
    }
#endif
}

}  // namespace

// Returns room for at least count elements, growing to at least double so that repeated small
// increases do not reallocate each time. Growing discards the old contents and leaves the new
// memory uninitialised, so reserve before writing, and do not keep an earlier pointer across a
// call.
template <class T>
T* TextGenerator::Scratch<T>::Reserve(size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count > m_capacity) {
        m_capacity = std::max(count, m_capacity * 2);
        m_data = std::make_unique_for_overwrite<T[]>(m_capacity);
    }
    return m_data.get();
}

// Defined here because Tag is complete only in this file, and the vector of tags needs the full
// type to destroy its elements.
TextGenerator::TextGenerator() = default;
TextGenerator::~TextGenerator() = default;

void TextGenerator::Populate(std::string_view utf8, const TextSettings& settings,
                             render::Mesh& mesh) {
    // The view passed on points at m_decoded itself; the other overload recognises it by address
    // and length and skips the copy.
    DecodeUtf8(utf8, m_decoded);
    Populate(std::u32string_view(m_decoded), settings, mesh);
}

void TextGenerator::Populate(std::u32string_view text, const TextSettings& settings,
                             render::Mesh& mesh) {
    // Kept for ParsedText.
    if (text.data() != m_decoded.data() || text.size() != m_decoded.size())
        m_decoded.assign(text);
    // From here on the text is the member's copy. Tag positions refer to it, so ParsedText keeps
    // working after the caller's string is gone.
    text = m_decoded;
    FindTags(text, settings, static_cast<float>(std::max(1, settings.fontSize)));
    Shape(text, settings);
    Emit(text, settings, mesh);
}

// Collects the tags that take effect, in text order, by matching each closing tag against the
// innermost open one. With b, i, /b, /i in a row, /b meets i and stays text, then /i pairs with i,
// and the first b is left without a partner: only the i pair survives. Shape depends on this
// nesting when it pushes and pops styles.
void TextGenerator::FindTags(std::u32string_view text, const TextSettings& settings,
                             float baseSize) {
    std::vector<Tag>& tags = m_tags;
    tags.clear();
    if (!settings.richText)
        return;
    // Indices rather than pointers, since the vector of tags may move its elements as it grows.
    std::vector<size_t>& open = m_open;
    open.clear();
    for (size_t i = FindTagStart(text, 0); i < text.size(); i = FindTagStart(text, i + 1)) {
        const size_t close = TagEnd(text, i);
        // Only this bracket is given up. The search resumes right after it, so with two opening
        // brackets in a row the second can still begin a tag.
        if (close == std::u32string_view::npos)
            continue;
        Tag tag;
        tag.start = i;
        tag.end = close;
        if (!ParseTag(text.substr(i + 1, close - i - 1), settings.links, baseSize, tag))
            continue;
        // In the other markup modes a quad tag is not markup and is laid out as its characters.
        if (tag.name == TagName::Quad && settings.markup != MarkupMode::TagQuads)
            continue;
        tags.push_back(std::move(tag));
        Tag& added = tags.back();
        if (added.kind == TagKind::SelfClosing) {
            added.matched = true;
        } else if (added.kind == TagKind::Open) {
            open.push_back(tags.size() - 1);
        } else if (!open.empty() && tags[open.back()].name == added.name) {
            // Only properly nested pairs are markup; anything else reads as text.
            tags[open.back()].matched = true;
            added.matched = true;
            open.pop_back();
        }
        // Continues behind the closing bracket; the loop adds the one.
        i = close;
    }
    std::erase_if(tags, [](const Tag& t) { return !t.matched; });
}

// Finds or creates the face for a style: its pixel size after rounding, plus bold and italic.
// Styles that differ only in colour or link share a face. The reference points into m_metrics and
// is good only until the next face is added, which is why FaceOfStyle turns it into an index at
// once.
const TextGenerator::Metrics& TextGenerator::MetricsFor(const Style& style,
                                                        const TextSettings& settings) {
    // Clamped before rounding: a size tag may ask for 1e30 pixels.
    const float asked = style.size * settings.pixelsPerUnit;
    const int pixelSize = static_cast<int>(
        std::lround(std::isfinite(asked) ? std::clamp(asked, 1.0f, float(kMaxPixelSize)) : 1.0f));
    render::FontStyle fontStyle = render::CombineStyle(style.bold, style.italic);
    for (const Metrics& m : m_metrics) {
        if (m.pixelSize == pixelSize && m.style == fontStyle)
            return m;
    }
    render::FontMetrics fm;
    if (settings.font)
        fm = settings.font->Metrics(pixelSize);
    float unit = 1.0f / settings.pixelsPerUnit;
    m_metrics.push_back(
        {pixelSize, fontStyle, fm.ascent * unit, fm.descent * unit, fm.lineHeight * unit});
    // The lookup tables are kept from one Shape to the next while m_metrics starts over, so one is
    // added only when there are more faces than ever before.
    if (m_directSlots.size() < m_metrics.size())
        m_directSlots.emplace_back(kDirectGlyphs, -1);
    return m_metrics.back();
}

// Remembers the face of each style, so the search through m_metrics happens once per style; -1
// means not asked yet.
std::uint32_t TextGenerator::FaceOfStyle(std::uint32_t style, const TextSettings& settings) {
    int& index = m_styleMetrics[style];
    if (index < 0) {
        const Metrics& m = MetricsFor(m_styles[style], settings);
        index = static_cast<int>(&m - m_metrics.data());
    }
    return static_cast<std::uint32_t>(index);
}

// Returns a slot that is always valid, loading the glyph on first use. The load may grow the glyph
// arrays, so pointers into them must be fetched again afterwards.
int TextGenerator::GlyphSlot(std::uint32_t face, char32_t c, const TextSettings& settings,
                             float unit) {
    const int slot =
        c < kDirectGlyphs ? m_directSlots[face][c] : FindOtherSlot(m_otherSlots, OtherKey(face, c));
    return slot >= 0 ? slot : LoadGlyph(face, c, settings, unit);
}

// Appends a slot for one character of one face, converts its metrics from pixels to layout units
// and records it in the lookup. A character the font lacks falls back to the replacement
// character, then to a question mark. If nothing is found it still gets a slot, with no width and
// no shape, so the failed search is not repeated.
int TextGenerator::LoadGlyph(std::uint32_t face, char32_t c, const TextSettings& settings,
                             float unit) {
    render::Font* const font = settings.font;
    const int pixelSize = m_metrics[face].pixelSize;
    const render::FontStyle style = m_metrics[face].style;
    // Read before the glyph is requested, as the request itself can make the font rebuild its
    // atlas.
    const std::uint64_t generation = font ? font->AtlasGeneration() : 0;
    // A tab is four spaces wide; a carriage return is nothing.
    const char32_t lookup = c == U'\t' ? U' ' : c;
    render::Glyph g;
    const bool found = font && c != U'\r' &&
                       (font->GetGlyph(lookup, pixelSize, style, g) ||
                        font->GetGlyph(kReplacementCharacter, pixelSize, style, g) ||
                        font->GetGlyph(U'?', pixelSize, style, g));
    GlyphRoom room;
    room.advance = found ? g.advance * unit * (c == U'\t' ? 4.0f : 1.0f) : 0.0f;
    room.space = IsSpace(c);
    // Only a visible advance can push a character to the next line; one without width, such as a
    // carriage return, stays where it is.
    room.breaks = !room.space && room.advance > 0;
    GlyphQuad quad = EmptyQuad();
    // A glyph without extent, such as a space, keeps the empty quad and counts by its advance
    // alone.
    if (found && g.x1 > g.x0) {
        const float x0 = g.x0 * unit, y0 = g.y0 * unit, x1 = g.x1 * unit, y1 = g.y1 * unit;
        quad.corners[0] = {{x0, y1, 0}, {}, {g.u0, g.v0}};
        quad.corners[1] = {{x1, y1, 0}, {}, {g.u1, g.v0}};
        quad.corners[2] = {{x1, y0, 0}, {}, {g.u1, g.v1}};
        quad.corners[3] = {{x0, y0, 0}, {}, {g.u0, g.v1}};
    }
    // Room and quad are appended together, so one slot number serves both arrays. Slots are not
    // removed during a Shape, which keeps the references in placed characters valid.
    const int slot = static_cast<int>(m_glyphRoom.size());
    m_glyphRoom.push_back(room);
    m_glyphQuads.push_back(quad);
    // A rebuilt atlas has moved every glyph found before: look them up again when next used.
    if (font && font->AtlasGeneration() != generation)
        ForgetGlyphLookups();
    // Recorded after any forgetting above, so that this glyph, fetched last, stays known.
    m_glyphKeys.push_back({face, c});
    if (c < kDirectGlyphs) {
        m_directSlots[face][c] = slot;
        return slot;
    }
    // Doubles before the table would be more than half full, starting at 64 entries: the 33rd
    // insertion finds 33 * 2 > 64 and moves everything to 128. The entries must be inserted afresh
    // because the mask is part of their position.
    if ((m_otherCount + 1) * 2 > m_otherSlots.size()) {
        std::vector<std::pair<std::uint64_t, int>> old(
            std::max<size_t>(64, m_otherSlots.size() * 2), {kNoKey, 0});
        old.swap(m_otherSlots);
        const size_t mask = m_otherSlots.size() - 1;
        for (const auto& entry : old) {
            if (entry.first == kNoKey)
                continue;
            size_t h = OtherHash(entry.first) & mask;
            while (m_otherSlots[h].first != kNoKey)
                h = (h + 1) & mask;
            m_otherSlots[h] = entry;
        }
    }
    const std::uint64_t key = OtherKey(face, c);
    const size_t mask = m_otherSlots.size() - 1;
    size_t h = OtherHash(key) & mask;
    while (m_otherSlots[h].first != kNoKey)
        h = (h + 1) & mask;
    m_otherSlots[h] = {key, slot};
    ++m_otherCount;
    return slot;
}

// Clears the lookups but not the glyph data, because characters already placed still refer to
// their slots. The direct tables are reset entry by entry from the recorded keys, which avoids
// sweeping 0x500 entries for each face.
void TextGenerator::ForgetGlyphLookups() {
    for (const GlyphKey& key : m_glyphKeys) {
        if (key.codePoint < kDirectGlyphs)
            m_directSlots[key.face][key.codePoint] = -1;
    }
    m_glyphKeys.clear();
    if (m_otherCount > 0) {
        std::fill(m_otherSlots.begin(), m_otherSlots.end(), std::pair{kNoKey, 0});
        m_otherCount = 0;
    }
}

TextGenerator::GlyphQuad TextGenerator::EmptyQuad() {
    GlyphQuad quad;
    // All four corners coincide, so nothing is drawn. Negative zero is used because adding the pen
    // to it gives exactly the pen position.
    for (render::Vertex& v : quad.corners)
        v = {{-0.0f, -0.0f, 0}, {}, {0, 0}};
    return quad;
}

// Lays out characters from pen.i until one is not a known glyph, or doesn't fit, or stop. It makes
// no calls, and is a function of its own, so that its state stays in registers: nearly every
// character goes this way.
__attribute__((noinline)) void TextGenerator::PlaceKnownGlyphs(
    Pen& pen, const char32_t* text, size_t stop, const int* direct, const GlyphRoom* rooms,
    const std::vector<std::pair<std::uint64_t, int>>& others, std::uint32_t face,
    std::uint32_t color, float maxWidth, Placed* placed, int* sources) {
    size_t i = pen.i;
    size_t n = pen.n;
    float x = pen.x;
    size_t breakAt = pen.breakAt;
    bool lineHasGlyph = pen.lineHasGlyph;
    float committedWidth = pen.committedWidth;
    float pendingWidth = pen.pendingWidth;
    for (; i < stop; ++i, ++n) {
        const char32_t c = text[i];
        const int slot = c < kDirectGlyphs ? direct[c] : FindOtherSlot(others, OtherKey(face, c));
        // Line breaks leave here as well: Shape never requests a glyph for one, so its slot stays
        // -1 and this loop needs no test of its own.
        if (slot < 0)
            break;
        const GlyphRoom room = rooms[slot];
        // Without a glyph on the line the character is accepted at any width, so a rectangle
        // narrower than a single glyph cannot cause endless empty lines. On leaving here nothing
        // has been stored for this character, and Shape decides about the wrap.
        if (room.breaks && lineHasGlyph && x + room.advance > maxWidth)
            break;
        if (sources)
            sources[n] = static_cast<int>(i);
        placed[n] = {slot, color, x, room.advance};
        if (room.breaks) {
            pendingWidth = std::max(pendingWidth, x + room.advance);
            lineHasGlyph = true;
        }
        x += room.advance;
        // A space settles everything before it: the widest extent so far moves into
        // committedWidth, and the space's own advance is left out. That is why trailing spaces do
        // not count towards a line's width.
        if (room.space) {
            breakAt = n + 1;
            committedWidth = std::max(committedWidth, pendingWidth);
            pendingWidth = 0;
        }
    }
    pen.x = x;
    pen.i = i;
    pen.committedWidth = committedWidth;
    pen.n = n;
    pen.pendingWidth = pendingWidth;
    pen.breakAt = breakAt;
    pen.lineHasGlyph = lineHasGlyph;
}

// Styles, glyphs, pen positions and line breaks in one pass over the text; then each line's
// height from the styles and placeholders on it. The characters after a line's last space are
// "pending": a wrap moves them to the next line.
void TextGenerator::Shape(std::u32string_view text, const TextSettings& settings) {
    m_styles.clear();
    m_quads.clear();
    m_links.clear();
    m_metrics.clear();
    m_runs.clear();
    // There is one line from the start, even for empty text. Each further line adds a start and
    // the width of the line it ends; the last width is added after the loop, which makes both
    // arrays equally long.
    m_lineStarts.assign(1, 0);
    m_lineWidths.clear();
    // Faces are numbered anew in each Shape, so a lookup left from the last one could return a
    // slot of another size or style.
    ForgetGlyphLookups();
    // The two reserved slots, kEmptySlot and kTagSlot, neither with any advance.
    m_glyphRoom.assign(2, GlyphRoom{0, false, false});
    m_glyphQuads.assign(2, EmptyQuad());

    Style baseStyle;
    baseStyle.size = static_cast<float>(std::max(1, settings.fontSize));
    baseStyle.bold = settings.fontStyle == render::FontStyle::Bold ||
                     settings.fontStyle == render::FontStyle::BoldItalic;
    baseStyle.italic = settings.fontStyle == render::FontStyle::Italic ||
                       settings.fontStyle == render::FontStyle::BoldItalic;
    baseStyle.color = settings.color;
    m_styles.push_back(baseStyle);
    m_styleMetrics.assign(1, -1);
    const std::uint32_t baseFace = FaceOfStyle(0, settings);

    const bool tagQuads = settings.markup == MarkupMode::TagQuads;
    // Without wrapping nothing is ever too wide.
    const float maxWidth = settings.horizontalOverflow == HorizontalOverflow::Wrap
                               ? settings.rect.width + 0.001f
                               : std::numeric_limits<float>::infinity();
    const float ppu = settings.pixelsPerUnit > 0 ? settings.pixelsPerUnit : 1;
    const float unit = 1.0f / ppu;
    // Locals, not members, so the compiler keeps them in registers across the stores below.
    Placed* const placed = m_placed.Reserve(text.size());
    // Needed only when laid-out and source positions can differ. With TagQuads the characters of
    // tags are placed too, so both run in step and the index itself is the source.
    int* const sources =
        settings.characterTable && !tagQuads ? m_sources.Reserve(text.size()) : nullptr;

    size_t n = 0;  // characters laid out
    float x = 0;
    size_t lineStart = 0;
    size_t breakAt = 0;  // first character after the last space on this line; 0 when there is none
    bool lineHasGlyph = false;
    // Widths start at zero and only grow, so splitting a line's maximum in two changes nothing.
    float committedWidth = 0;  // the line up to breakAt
    float pendingWidth = 0;    // the rest

    // A paragraph that opens with a list marker ("• ", "- ", "12. ") hangs its wrapped lines
    // under its text, not under the marker. Where its text starts is measured at its first wrap,
    // which is always on its first line; -1 until then.
    size_t paragraphText = 0;    // into the text
    size_t paragraphPlaced = 0;  // into the laid-out characters
    float hanging = -1;
    // The cap at half the width leaves wrapped lines at least the other half for their text,
    // however wide the marker is.
    auto hangingIndent = [&]() {
        if (hanging >= 0)
            return hanging;
        // Stored before measuring, so that later wraps of a paragraph without a marker return at
        // once.
        hanging = 0;
        const size_t marker = ListMarkerLength(text.substr(paragraphText));
        const size_t first = paragraphPlaced + marker;
        // Tags take no room, but one inside the marker would part the text from the characters.
        if (marker > 0 && first < n && (!sources || sources[first] == int(paragraphText + marker)))
            hanging = std::min(placed[first].x, maxWidth / 2);
        return hanging;
    };
    // Closes the current line and opens one at start. pendingWidth and lineHasGlyph are left to
    // the caller, because a word carried over may give them new values.
    auto nextLine = [&](size_t start, float width) ALWAYS_INLINE {
        m_lineWidths.push_back(width);
        m_lineStarts.push_back(start);
        lineStart = start;
        breakAt = 0;
        committedWidth = 0;
    };
    // Character n doesn't fit: the line ends at its last space, or before n if it has none.
    auto wrapBefore = [&]() ALWAYS_INLINE {
        // Take a width of 50, advances of 10 and the text "ab cde". At e, x is 50 and breakAt is
        // 3. The line closes with committedWidth 20, c and d shift left by 30 to 0 and 10, and x
        // becomes 20, where e is then placed.
        const size_t newStart = breakAt > lineStart ? breakAt : n;
        const float indent = hangingIndent();
        const float shift = (newStart < n ? placed[newStart].x : x) - indent;
        x -= shift;
        if (newStart < n) {
            nextLine(newStart, committedWidth);
            // What moves is one word: no spaces, and tags take no room.
            pendingWidth = 0;
            lineHasGlyph = false;
            for (size_t k = newStart; k < n; ++k) {
                placed[k].x -= shift;
                if (placed[k].advance > 0) {
                    lineHasGlyph = true;
                    pendingWidth = std::max(pendingWidth, placed[k].x + placed[k].advance);
                }
            }
        } else {
            // Either the line has no space, or its last character is one and pendingWidth is
            // already 0; the larger value is right in both cases.
            nextLine(newStart, std::max(committedWidth, pendingWidth));
            pendingWidth = 0;
            lineHasGlyph = false;
        }
    };

    std::vector<std::uint32_t>& stack = m_stack;
    stack.assign(1, 0);
    const std::vector<Tag>& tags = m_tags;
    int visible = 0;
    size_t i = 0;
    // Runs once more than there are tags: each round lays out the text up to the next tag and then
    // applies that tag, and the last round takes the text behind the final one.
    for (size_t t = 0;; ++t) {
        const size_t stop = t < tags.size() ? tags[t].start : text.size();
        const std::uint32_t style = stack.back();
        const std::uint32_t color = std::bit_cast<std::uint32_t>(m_styles[style].color);
        if (i < stop) {
            visible += static_cast<int>(stop - i);
            const std::uint32_t face = FaceOfStyle(style, settings);
            const int* const direct = m_directSlots[face].data();
            const size_t runBegin = n;
            while (i < stop) {
                // State goes to the fast loop and back by value. The room pointer is fetched on
                // each round because the slow path below may have reallocated the array.
                Pen pen{x, i, committedWidth, n, pendingWidth, breakAt, lineHasGlyph};
                PlaceKnownGlyphs(pen, text.data(), stop, direct, m_glyphRoom.data(), m_otherSlots,
                                 face, color, maxWidth, placed, sources);
                i = pen.i;
                n = pen.n;
                x = pen.x;
                breakAt = pen.breakAt;
                lineHasGlyph = pen.lineHasGlyph;
                committedWidth = pen.committedWidth;
                pendingWidth = pen.pendingWidth;
                if (i == stop)
                    break;

                // A line break, a glyph not looked up yet, or one that doesn't fit.
                const char32_t c = text[i];
                if (sources)
                    sources[n] = static_cast<int>(i);
                if (c == U'\n') {
                    // The line break belongs to the line it ends, so it still counts for that
                    // line's height, and the next line starts behind it.
                    placed[n] = {kEmptySlot, color, x, 0};
                    x = 0;
                    paragraphText = i + 1;
                    paragraphPlaced = n + 1;
                    hanging = -1;
                    nextLine(n + 1, std::max(committedWidth, pendingWidth));
                    pendingWidth = 0;
                    lineHasGlyph = false;
                } else {
                    // For a known glyph that merely did not fit, this returns the existing slot.
                    // The room is copied, as the reference would not outlive another load.
                    const int slot = GlyphSlot(face, c, settings, unit);
                    const GlyphRoom room = m_glyphRoom[static_cast<size_t>(slot)];
                    if (room.breaks && lineHasGlyph && x + room.advance > maxWidth)
                        wrapBefore();
                    placed[n] = {slot, color, x, room.advance};
                    if (room.breaks) {
                        pendingWidth = std::max(pendingWidth, x + room.advance);
                        lineHasGlyph = true;
                    }
                    x += room.advance;
                    if (room.space) {
                        breakAt = n + 1;
                        committedWidth = std::max(committedWidth, pendingWidth);
                        pendingWidth = 0;
                    }
                }
                ++i;
                ++n;
            }
            // Runs are in order and do not overlap, but one run can span several lines. The height
            // pass below relies on the order.
            m_runs.push_back({runBegin, n, face});
        }
        if (t == tags.size())
            break;

        const Tag& tag = tags[t];
        int quad = -1;
        if (tag.kind == TagKind::Close) {
            if (tag.name == TagName::Link) {
                // Inner tags have been popped by now, so the current style is the one the link's
                // opening tag pushed, and it names the right entry. The counts cover characters
                // outside tags, line breaks included.
                LinkInfo& link = m_links[static_cast<size_t>(m_styles[style].link)];
                link.characterCount = visible - link.firstCharacterIndex;
            }
            stack.pop_back();
        } else if (tag.kind == TagKind::Open) {
            Style s = m_styles[style];
            switch (tag.name) {
                case TagName::B:
                    s.bold = true;
                    break;
                case TagName::I:
                    s.italic = true;
                    break;
                case TagName::Color:
                    s.color = tag.color;
                    // The tag's alpha is scaled by the label's own, so a faded label fades its
                    // coloured parts too: 128 * 128 / 255 gives 64. The label's alpha is used
                    // rather than the enclosing tag's, so nesting does not fade twice.
                    s.color.a = static_cast<unsigned char>(tag.color.a * baseStyle.color.a / 255);
                    break;
                case TagName::Size:
                    s.size = tag.number;
                    break;
                case TagName::Link:
                    s.link = static_cast<int>(m_links.size());
                    m_links.push_back({tag.link, visible, 0});
                    break;
                case TagName::Quad:
                    break;
            }
            m_styles.push_back(s);
            m_styleMetrics.push_back(-1);
            stack.push_back(static_cast<std::uint32_t>(m_styles.size() - 1));
        } else {
            quad = static_cast<int>(m_quads.size());
            // Records the placeholder's character index. A wrap moves line starts and pen
            // positions but not indices, so it stays right if the placeholder goes to the next
            // line.
            m_quads.push_back({tag.number, tag.width, n});
        }
        if (tagQuads) {
            // The tag's characters: zero-size quads at the pen, but <quad/>'s placeholder on its
            // first.
            size_t k = tag.start;
            if (quad >= 0) {
                const float advance = tag.number * tag.width;
                const bool breaks = advance > 0;
                if (breaks && lineHasGlyph && x + advance > maxWidth)
                    wrapBefore();
                // Negative references mean placeholders: quad 0 is stored as -1 and quad 2 as -3,
                // and Emit gets the index back as -1 - ref.
                placed[n] = {-1 - quad, color, x, advance};
                if (breaks) {
                    pendingWidth = std::max(pendingWidth, x + advance);
                    lineHasGlyph = true;
                }
                x += advance;
                ++n;
                ++k;
            }
            for (; k <= tag.end; ++k, ++n)
                placed[n] = {kTagSlot, color, x, 0};
        }
        i = tag.end + 1;
    }
    m_lineWidths.push_back(std::max(committedWidth, pendingWidth));
    m_count = n;

    // A line is as high as the highest style among its characters and placeholders; one with
    // neither (empty, or tags only) as the label's own style.
    const Metrics base = m_metrics[baseFace];
    const size_t lineCount = m_lineStarts.size();
    m_lineMetrics.resize(lineCount);
    size_t run = 0;
    size_t quad = 0;
    for (size_t j = 0; j < lineCount; ++j) {
        const size_t begin = m_lineStarts[j];
        const size_t end = j + 1 < lineCount ? m_lineStarts[j + 1] : n;
        float ascent = 0, descent = 0, height = 0;
        bool any = false;
        // Skips runs that ended before this line. A run reaching into the next line is kept, since
        // only the inner loop moves past it.
        while (run < m_runs.size() && m_runs[run].end <= begin)
            ++run;
        for (size_t r = run; r < m_runs.size() && m_runs[r].begin < end; ++r) {
            const Metrics& m = m_metrics[m_runs[r].face];
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
            height = std::max(height, m.lineHeight);
            any = true;
        }
        while (quad < m_quads.size() && m_quads[quad].character < begin)
            ++quad;
        for (size_t q = quad; q < m_quads.size() && m_quads[q].character < end; ++q) {
            ascent = std::max(ascent, m_quads[q].size);
            any = true;
        }
        if (!any) {
            ascent = base.ascent;
            descent = base.descent;
            height = base.lineHeight;
        }
        // A tall placeholder can outgrow the font's line height: with ascent 40 and descent 4 the
        // line becomes at least 44 high. It also keeps the leading in Emit from being negative.
        height = std::max(height, ascent + descent);
        m_lineMetrics[j] = {ascent, descent, height, m_lineWidths[j]};
    }
}

void TextGenerator::Emit(std::u32string_view text, const TextSettings& settings,
                         render::Mesh& mesh) {
    m_chars.clear();
    m_lines.clear();
    const auto& lines = m_lineMetrics;
    const size_t n = m_count;

    const float spacing = settings.lineSpacing;
    const Rect& r = settings.rect;
    size_t fitting = lines.size();
    float total = 0;
    float preferred = 0;
    {
        float advanceSum = 0;
        for (size_t j = 0; j < lines.size(); ++j) {
            // A line's bottom includes its full height but spacing only for the lines above. Three
            // lines of 20 with spacing 1.5 end at 20, 50 and 80. In a rectangle 60 high,
            // truncation keeps two, total is 50 and preferred stays 80, as it covers all lines.
            float bottom = advanceSum + lines[j].height;
            if (settings.verticalOverflow == VerticalOverflow::Truncate &&
                bottom > r.height + 0.01f && fitting == lines.size()) {
                fitting = j;
            }
            if (j < fitting)
                total = bottom;
            preferred = bottom;
            advanceSum += lines[j].height * spacing;
        }
    }
    m_preferredHeight = preferred;
    m_preferredWidth = 0;
    for (const LineMetrics& l : lines)
        m_preferredWidth = std::max(m_preferredWidth, l.width);

    // The alignment's value counts through a grid of three columns row by row: 5 is column 2 and
    // row 1, so alignX is 1 and alignY 0.5. The factors are the share of free space left of and
    // above the text.
    int anchor = static_cast<int>(settings.alignment);
    float alignX = static_cast<float>(anchor % 3) * 0.5f;
    float alignY = static_cast<float>(anchor / 3) * 0.5f;
    float top = r.YMax() - (r.height - total) * alignY;

    const bool table = settings.characterTable;
    const size_t emitted = fitting < m_lineStarts.size() ? m_lineStarts[fitting] : n;
    auto& vertices = mesh.MutableVertices();
    // Existing vertices in the mesh are kept and the new ones go behind them. The pointer is taken
    // after the resize, which may move the storage. Line breaks and tag characters get four
    // vertices as well, so laid-out character k starts at first + 4 * k.
    const size_t first = vertices.size();
    vertices.resize(first + emitted * 4);
    // Locals, not members: the vertex stores may alias anything.
    render::Vertex* out = vertices.data() + first;
    const Placed* const placed = m_placed.Data();
    const int* const sources =
        table && settings.markup != MarkupMode::TagQuads ? m_sources.Data() : nullptr;
    const GlyphQuad* const glyphs = m_glyphQuads.data();
    const Quad* const quads = m_quads.data();
    if (table)
        m_chars.reserve(emitted);
    // Writes one character and moves out on by four, so it has to be called exactly once per
    // emitted character and in order.
    auto put = [&](const Placed& p, float px, float baseline) ALWAYS_INLINE {
        if (p.ref >= 0) {
            PutGlyph(out, glyphs[p.ref].corners, px, baseline, p.color);
        } else {
            const Quad& q = quads[-1 - p.ref];
            const Color32 c = std::bit_cast<Color32>(p.color);
            const float x1 = px + q.size * q.width;
            // Texture coordinate (0, 0) is a clear texel in every atlas: the placeholder keeps
            // its place without drawing anything.
            out[0] = {{px, baseline + q.size, 0}, c, {0, 0}};
            out[1] = {{x1, baseline + q.size, 0}, c, {0, 0}};
            out[2] = {{x1, baseline, 0}, c, {0, 0}};
            out[3] = {{px, baseline, 0}, c, {0, 0}};
        }
        out += 4;
    };
    float lineTop = top;
    for (size_t j = 0; j < fitting; ++j) {
        const LineMetrics lm = lines[j];
        const size_t begin = m_lineStarts[j];
        const size_t end = j + 1 < m_lineStarts.size() ? m_lineStarts[j + 1] : n;
        const float leading = (lm.height - lm.ascent - lm.descent) * 0.5f;
        // The spare height is split evenly above and below. With height 20, ascent 12 and descent
        // 4, the leading is 2, the baseline lies 14 below the line's top and the bottom 6 below
        // the baseline.
        const float baseline = lineTop - leading - lm.ascent;
        const float lineBottom = lineTop - lm.height;
        // The width excludes trailing spaces, so centred and right-aligned lines line up by their
        // last visible glyph.
        const float offsetX = r.x + (r.width - lm.width) * alignX;
        LineInfo info;
        info.firstCharacter = static_cast<int>(m_chars.size());
        info.baseline = baseline;
        info.top = lineTop;
        info.bottom = lineBottom;
        info.width = lm.width;
        // Without the character table m_chars stays empty, and the character index and count in
        // each LineInfo are 0.
        if (!table) {
            for (size_t k = begin; k < end; ++k)
                put(placed[k], offsetX + placed[k].x, baseline);
        } else {
            for (size_t k = begin; k < end; ++k) {
                const Placed p = placed[k];
                const float px = offsetX + p.x;
                put(p, px, baseline);
                const size_t source = sources ? static_cast<size_t>(sources[k]) : k;
                CharacterInfo ch;
                ch.codePoint = text[source];
                ch.sourceIndex = static_cast<int>(source);
                ch.line = static_cast<int>(j);
                ch.isTag = p.ref < 0 || p.ref == kTagSlot;
                // Space and line boxes use the advance and the full line height rather than the
                // glyph's outline, so neighbouring boxes on a line meet without gaps.
                ch.box = {px, lineBottom, p.advance, lm.height};
                m_chars.push_back(ch);
            }
        }
        info.characterCount = static_cast<int>(m_chars.size()) - info.firstCharacter;
        m_lines.push_back(info);
        lineTop -= lm.height * spacing;
    }
}

// Rebuilds the text of the last Populate without its matched tags, quads included; tags that found
// no partner are kept as text. The single walk works because the tags are in text order and do not
// overlap.
std::string TextGenerator::ParsedText() const {
    const std::u32string_view text = m_decoded;
    std::string out;
    size_t i = 0;
    for (const Tag& tag : m_tags) {
        for (; i < tag.start; ++i)
            AppendUtf8(out, text[i]);
        i = tag.end + 1;
    }
    for (; i < text.size(); ++i)
        AppendUtf8(out, text[i]);
    return out;
}

}  // namespace ui

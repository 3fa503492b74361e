#include "platform/ui/TextGenerator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ui/Utf8.h"

namespace ui {

namespace {

constexpr size_t kMaxTagLength = 256;

enum class TagName { B, I, Color, Size, Link, Quad };
enum class TagKind { Open, Close, SelfClosing };

}  // namespace

struct TextGenerator::Tag {
    size_t start = 0;
    size_t end = 0;  // index of the closing '>'
    TagName name = TagName::B;
    TagKind kind = TagKind::Open;
    Color32 color;
    float number = 0;
    float width = 1;
    std::string link;
    bool matched = false;
};

namespace {

using Tag = TextGenerator::Tag;

bool StartsWith(std::u32string_view s, std::u32string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::u32string_view Unquote(std::u32string_view v) {
    if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

bool ParseNumber(std::u32string_view v, float& out) {
    v = Unquote(v);
    if (v.empty() || v.size() > 32)
        return false;
    char buffer[33];
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] > 0x7F)
            return false;
        buffer[i] = static_cast<char>(v[i]);
    }
    auto [end, ec] = std::from_chars(buffer, buffer + v.size(), out);
    return ec == std::errc() && end == buffer + v.size() && std::isfinite(out);
}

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

bool ParseColor(std::u32string_view v, Color32& out) {
    v = Unquote(v);
    if (!v.empty() && v.front() == U'#') {
        v.remove_prefix(1);
        int d[8] = {};
        if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8)
            return false;
        for (size_t i = 0; i < v.size(); ++i) {
            d[i] = HexDigit(v[i]);
            if (d[i] < 0)
                return false;
        }
        auto byte = [&](size_t i) { return static_cast<unsigned char>(d[i] * 16 + d[i + 1]); };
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
        if (i >= attributes.size() || attributes[i] != U'=')
            return false;
        ++i;
        size_t valueStart = i;
        if (i < attributes.size() && (attributes[i] == U'"' || attributes[i] == U'\'')) {
            char32_t quote = attributes[i++];
            while (i < attributes.size() && attributes[i] != quote)
                ++i;
            if (i >= attributes.size())
                return false;
            ++i;
        } else {
            while (i < attributes.size() && attributes[i] != U' ' && attributes[i] != U'\t')
                ++i;
        }
        std::u32string_view value = attributes.substr(valueStart, i - valueStart);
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
        return ParseNumber(content.substr(5), tag.number) && tag.number > 0;
    }
    if (content == U"/size") {
        tag.name = TagName::Size;
        tag.kind = TagKind::Close;
        return true;
    }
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

}  // namespace

TextGenerator::TextGenerator() = default;
TextGenerator::~TextGenerator() = default;

void TextGenerator::Populate(std::string_view utf8, const TextSettings& settings,
                             render::Mesh& mesh) {
    DecodeUtf8(utf8, m_decoded);
    Populate(std::u32string_view(m_decoded), settings, mesh);
}

void TextGenerator::Populate(std::u32string_view text, const TextSettings& settings,
                             render::Mesh& mesh) {
    ParseMarkup(text, settings);
    Layout(settings, mesh);
}

void TextGenerator::ParseMarkup(std::u32string_view text, const TextSettings& settings) {
    m_items.clear();
    m_styles.clear();
    m_quads.clear();
    m_links.clear();

    Style base;
    base.size = static_cast<float>(std::max(1, settings.fontSize));
    base.bold = settings.fontStyle == render::FontStyle::Bold ||
                settings.fontStyle == render::FontStyle::BoldItalic;
    base.italic = settings.fontStyle == render::FontStyle::Italic ||
                  settings.fontStyle == render::FontStyle::BoldItalic;
    base.color = settings.color;
    m_styles.push_back(base);

    std::vector<Tag>& tags = m_tags;
    tags.clear();
    if (settings.richText) {
        std::vector<size_t>& open = m_open;
        open.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != U'<')
                continue;
            size_t limit = std::min(text.size(), i + kMaxTagLength);
            size_t close = i + 1;
            while (close < limit && text[close] != U'>' && text[close] != U'<')
                ++close;
            if (close >= limit || text[close] != U'>')
                continue;
            Tag tag;
            tag.start = i;
            tag.end = close;
            if (!ParseTag(text.substr(i + 1, close - i - 1), settings.links, base.size, tag))
                continue;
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
            i = close;
        }
        std::erase_if(tags, [](const Tag& t) { return !t.matched; });
    }

    std::vector<std::uint32_t> stack{0};
    size_t nextTag = 0;
    int visible = 0;
    m_items.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (nextTag < tags.size() && tags[nextTag].start == i) {
            const Tag& tag = tags[nextTag++];
            std::uint32_t current = stack.back();
            int quad = -1;
            if (tag.kind == TagKind::Close) {
                if (tag.name == TagName::Link) {
                    LinkInfo& link = m_links[static_cast<size_t>(m_styles[current].link)];
                    link.characterCount = visible - link.firstCharacterIndex;
                }
                stack.pop_back();
            } else if (tag.kind == TagKind::Open) {
                Style s = m_styles[current];
                switch (tag.name) {
                    case TagName::B:
                        s.bold = true;
                        break;
                    case TagName::I:
                        s.italic = true;
                        break;
                    case TagName::Color:
                        s.color = tag.color;
                        s.color.a = static_cast<unsigned char>(tag.color.a * base.color.a / 255);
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
                stack.push_back(static_cast<std::uint32_t>(m_styles.size() - 1));
            } else {
                quad = static_cast<int>(m_quads.size());
                m_quads.push_back({tag.number, tag.width});
            }
            if (settings.markup == MarkupMode::TagQuads) {
                for (size_t k = tag.start; k <= tag.end; ++k) {
                    Kind kind = (k == tag.start && quad >= 0) ? Kind::QuadStart : Kind::Tag;
                    m_items.push_back(
                        {text[k], kind, current, k == tag.start ? quad : -1, static_cast<int>(k)});
                }
            }
            i = tag.end + 1;
            continue;
        }
        m_items.push_back({text[i], Kind::Glyph, stack.back(), -1, static_cast<int>(i)});
        ++visible;
        ++i;
    }
}

const TextGenerator::Metrics& TextGenerator::MetricsFor(const Style& style,
                                                        const TextSettings& settings) {
    int pixelSize = std::max(1, static_cast<int>(std::lround(style.size * settings.pixelsPerUnit)));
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
    return m_metrics.back();
}

const TextGenerator::Metrics& TextGenerator::MetricsOfStyle(std::uint32_t style,
                                                            const TextSettings& settings) {
    int& index = m_styleMetrics[style];
    if (index < 0) {
        const Metrics& m = MetricsFor(m_styles[style], settings);
        index = static_cast<int>(&m - m_metrics.data());
    }
    return m_metrics[static_cast<size_t>(index)];
}

void TextGenerator::Layout(const TextSettings& settings, render::Mesh& mesh) {
    m_metrics.clear();
    m_styleMetrics.assign(m_styles.size(), -1);
    m_chars.clear();
    m_lines.clear();
    const size_t n = m_items.size();
    m_x.resize(n);
    m_advance.resize(n);
    m_glyphs.resize(n);
    m_lineStarts.clear();
    m_lineStarts.push_back(0);

    const float ppu = settings.pixelsPerUnit > 0 ? settings.pixelsPerUnit : 1;
    const float unit = 1.0f / ppu;
    const bool wrap = settings.horizontalOverflow == HorizontalOverflow::Wrap;
    const float maxWidth = settings.rect.width + 0.001f;

    // Pass 1: advances and line breaks.
    float x = 0;
    size_t lineStart = 0;
    size_t breakAt = 0;  // first item after the last space on this line; 0 when there is none
    bool lineHasGlyph = false;
    std::uint32_t lastStyle = UINT32_MAX;
    int pixelSize = 0;
    render::FontStyle fontStyle = render::FontStyle::Normal;
    for (size_t i = 0; i < n; ++i) {
        const Item& item = m_items[i];
        render::Glyph& glyph = m_glyphs[i];
        float advance = 0;
        bool isSpace = false;
        if (item.kind == Kind::Glyph) {
            if (item.style != lastStyle) {
                lastStyle = item.style;
                const Metrics& m = MetricsOfStyle(item.style, settings);
                pixelSize = m.pixelSize;
                fontStyle = m.style;
            }
            char32_t c = item.codePoint;
            if (c == U'\n') {
                glyph = {};
                m_x[i] = x;
                m_advance[i] = 0;
                x = 0;
                m_lineStarts.push_back(i + 1);
                lineStart = i + 1;
                breakAt = 0;
                lineHasGlyph = false;
                continue;
            }
            isSpace = c == U' ' || c == U'\t' || c == 0x3000;
            if (c != U'\r' && settings.font) {
                char32_t lookup = c == U'\t' ? U' ' : c;
                if (settings.font->GetGlyph(lookup, pixelSize, fontStyle, glyph) ||
                    settings.font->GetGlyph(kReplacementCharacter, pixelSize, fontStyle, glyph) ||
                    settings.font->GetGlyph(U'?', pixelSize, fontStyle, glyph)) {
                    advance = glyph.advance * unit * (c == U'\t' ? 4.0f : 1.0f);
                } else {
                    glyph = {};
                }
            } else {
                glyph = {};
            }
        } else if (item.kind == Kind::QuadStart) {
            const Quad& q = m_quads[static_cast<size_t>(item.quad)];
            advance = q.size * q.width;
        }
        bool breaks = !isSpace && advance > 0;
        if (wrap && breaks && lineHasGlyph && x + advance > maxWidth) {
            size_t newStart = breakAt > lineStart ? breakAt : i;
            float shift = newStart < i ? m_x[newStart] : x;
            for (size_t k = newStart; k < i; ++k)
                m_x[k] -= shift;
            x -= shift;
            m_lineStarts.push_back(newStart);
            lineStart = newStart;
            breakAt = 0;
            lineHasGlyph = false;
            for (size_t k = newStart; k < i; ++k) {
                if (m_items[k].kind != Kind::Tag && m_advance[k] > 0)
                    lineHasGlyph = true;
            }
        }
        m_x[i] = x;
        m_advance[i] = advance;
        x += advance;
        if (isSpace) {
            breakAt = i + 1;
        } else if (breaks) {
            lineHasGlyph = true;
        }
    }

    // Pass 2: each line's height and width.
    const Metrics baseMetrics = MetricsOfStyle(0, settings);
    auto& lines = m_lineMetrics;
    lines.resize(m_lineStarts.size());
    for (size_t j = 0; j < m_lineStarts.size(); ++j) {
        size_t begin = m_lineStarts[j];
        size_t end = j + 1 < m_lineStarts.size() ? m_lineStarts[j + 1] : n;
        float ascent = 0, descent = 0, height = 0, width = 0;
        bool any = false;
        for (size_t i = begin; i < end; ++i) {
            const Item& item = m_items[i];
            if (item.kind == Kind::Tag)
                continue;
            if (item.kind == Kind::QuadStart) {
                const Quad& q = m_quads[static_cast<size_t>(item.quad)];
                ascent = std::max(ascent, q.size);
                any = true;
            } else {
                const Metrics& m = MetricsOfStyle(item.style, settings);
                ascent = std::max(ascent, m.ascent);
                descent = std::max(descent, m.descent);
                height = std::max(height, m.lineHeight);
                any = true;
            }
            bool space = item.codePoint == U' ' || item.codePoint == U'\t' ||
                         item.codePoint == U'\n' || item.codePoint == 0x3000;
            if (m_advance[i] > 0 && !(item.kind == Kind::Glyph && space)) {
                width = std::max(width, m_x[i] + m_advance[i]);
            }
        }
        if (!any) {
            ascent = baseMetrics.ascent;
            descent = baseMetrics.descent;
            height = baseMetrics.lineHeight;
        }
        height = std::max(height, ascent + descent);
        lines[j] = {ascent, descent, height, width};
    }

    // Pass 3: how many lines fit, and where they go.
    const float spacing = settings.lineSpacing;
    const Rect& r = settings.rect;
    size_t fitting = lines.size();
    float total = 0;
    float preferred = 0;
    {
        float advanceSum = 0;
        for (size_t j = 0; j < lines.size(); ++j) {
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

    int anchor = static_cast<int>(settings.alignment);
    float alignX = static_cast<float>(anchor % 3) * 0.5f;
    float alignY = static_cast<float>(anchor / 3) * 0.5f;
    float top = r.YMax() - (r.height - total) * alignY;

    const bool hideTags = settings.markup == MarkupMode::Hidden;
    const bool table = settings.characterTable;
    size_t emitted = 0;
    {
        size_t end = fitting < m_lineStarts.size() ? m_lineStarts[fitting] : n;
        for (size_t i = 0; i < end; ++i) {
            if (!(hideTags && m_items[i].kind == Kind::Tag))
                ++emitted;
        }
    }
    // Written through a pointer into storage sized once: this loop is most of a label's cost.
    auto& vertices = mesh.MutableVertices();
    const size_t first = vertices.size();
    vertices.resize(first + emitted * 4);
    render::Vertex* out = vertices.data() + first;
    if (table)
        m_chars.reserve(emitted);
    float lineTop = top;
    for (size_t j = 0; j < fitting; ++j) {
        const LineMetrics& lm = lines[j];
        size_t begin = m_lineStarts[j];
        size_t end = j + 1 < m_lineStarts.size() ? m_lineStarts[j + 1] : n;
        float leading = (lm.height - lm.ascent - lm.descent) * 0.5f;
        float baseline = lineTop - leading - lm.ascent;
        float lineBottom = lineTop - lm.height;
        float offsetX = r.x + (r.width - lm.width) * alignX;
        LineInfo info;
        info.firstCharacter = static_cast<int>(m_chars.size());
        info.baseline = baseline;
        info.top = lineTop;
        info.bottom = lineBottom;
        info.width = lm.width;
        for (size_t i = begin; i < end; ++i) {
            const Item& item = m_items[i];
            if (hideTags && item.kind == Kind::Tag)
                continue;
            float px = offsetX + m_x[i];
            Color32 c = m_styles[item.style].color;
            const render::Glyph& g = m_glyphs[i];
            if (item.kind == Kind::Glyph && g.x1 > g.x0) {
                float x0 = px + g.x0 * unit, x1 = px + g.x1 * unit;
                float y0 = baseline + g.y0 * unit, y1 = baseline + g.y1 * unit;
                out[0] = {{x0, y1, 0}, c, {g.u0, g.v0}};
                out[1] = {{x1, y1, 0}, c, {g.u1, g.v0}};
                out[2] = {{x1, y0, 0}, c, {g.u1, g.v1}};
                out[3] = {{x0, y0, 0}, c, {g.u0, g.v1}};
            } else if (item.kind == Kind::QuadStart) {
                const Quad& q = m_quads[static_cast<size_t>(item.quad)];
                float x1 = px + q.size * q.width;
                // Texture coordinate (0, 0) is a clear texel in every atlas: the placeholder keeps
                // its place without drawing anything.
                out[0] = {{px, baseline + q.size, 0}, c, {0, 0}};
                out[1] = {{x1, baseline + q.size, 0}, c, {0, 0}};
                out[2] = {{x1, baseline, 0}, c, {0, 0}};
                out[3] = {{px, baseline, 0}, c, {0, 0}};
            } else {
                render::Vertex v{{px, baseline, 0}, c, {0, 0}};
                out[0] = v;
                out[1] = v;
                out[2] = v;
                out[3] = v;
            }
            out += 4;
            if (table) {
                CharacterInfo ch;
                ch.codePoint = item.codePoint;
                ch.sourceIndex = item.source;
                ch.line = static_cast<int>(j);
                ch.isTag = item.kind != Kind::Glyph;
                ch.box = {px, lineBottom, m_advance[i], lm.height};
                m_chars.push_back(ch);
            }
        }
        info.characterCount = static_cast<int>(m_chars.size()) - info.firstCharacter;
        m_lines.push_back(info);
        lineTop -= lm.height * spacing;
    }
}

std::string TextGenerator::ParsedText() const {
    std::string out;
    for (const Item& item : m_items) {
        if (item.kind == Kind::Glyph)
            AppendUtf8(out, item.codePoint);
    }
    return out;
}

}  // namespace ui

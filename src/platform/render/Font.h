#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/render/Texture.h"

namespace render {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
constexpr std::array<std::string_view, 4> EnumNames(FontStyle) {
    return {"normal", "bold", "italic", "boldItalic"};
}

inline FontStyle CombineStyle(bool bold, bool italic) {
    return static_cast<FontStyle>((bold ? 1 : 0) | (italic ? 2 : 0));
}

// Vertical metrics at one pixel size, in pixels. Descent is positive (below the baseline).
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
};

// Where a glyph's picture sits relative to the pen on the baseline (y up), and where it is in the
// font's atlas. A glyph without a picture (a space) has an empty box.
struct Glyph {
    float advance = 0;
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    float u0 = 0;
    float v0 = 0;
    float u1 = 0;
    float v1 = 0;
};

// A typeface at any pixel size, with its glyphs packed into one atlas texture. When the atlas is
// rebuilt its generation changes, and every mesh made with the old one must be made again.
class Font {
public:
    virtual ~Font() = default;
    virtual FontMetrics Metrics(int pixelSize) = 0;
    // False when the font has no glyph for the code point.
    virtual bool GetGlyph(char32_t codePoint, int pixelSize, FontStyle style, Glyph& glyph) = 0;
    virtual const Texture* Atlas() const = 0;
    virtual std::uint64_t AtlasGeneration() const = 0;
};

}  // namespace render

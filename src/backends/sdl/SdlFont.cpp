#include "backends/sdl/SdlFont.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/engine/Log.h"

namespace sdl {

namespace {

constexpr int kPadding = 1;
constexpr int kFirstSize = 1024;
constexpr int kLargestSize = 4096;

std::string Sibling(const std::string& regular, const char* suffix) {
    std::filesystem::path p(regular);
    return (p.parent_path() / (p.stem().string() + suffix + p.extension().string())).string();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::shared_ptr<SdlFont> SdlFont::Open(std::shared_ptr<Core> core, const std::string& path,
                                       std::string& error) {
    TTF_Font* probe = TTF_OpenFont(path.c_str(), 16);
    if (!probe) {
        error = "Font file '" + path + "' can't be loaded: " + TTF_GetError();
        return nullptr;
    }
    TTF_CloseFont(probe);
    std::array<std::string, 4> paths{path, path, path, path};
    std::array<bool, 4> synthetic{false, true, true, true};
    auto pick = [&](int slot, std::initializer_list<const char*> suffixes) {
        for (const char* suffix : suffixes) {
            std::string candidate = Sibling(path, suffix);
            if (Exists(candidate)) {
                paths[static_cast<size_t>(slot)] = candidate;
                synthetic[static_cast<size_t>(slot)] = false;
                return;
            }
        }
    };
    pick(1, {"-Bold"});
    pick(2, {"-Oblique", "-Italic"});
    pick(3, {"-BoldOblique", "-BoldItalic"});
    std::shared_ptr<SdlFont> font(new SdlFont(std::move(core), paths, synthetic));
    if (!font->m_atlas) {
        error = "Font atlas for '" + path + "' can't be made: " + SDL_GetError();
        return nullptr;
    }
    return font;
}

SdlFont::SdlFont(std::shared_ptr<Core> core, std::array<std::string, 4> paths,
                 std::array<bool, 4> synthetic)
    : m_core(std::move(core)), m_paths(std::move(paths)), m_synthetic(synthetic) {
    ResetAtlas(kFirstSize);
}

SdlFont::~SdlFont() {
    for (auto& face : m_faces)
        TTF_CloseFont(face->font);
    if (m_pixels)
        SDL_FreeSurface(m_pixels);
}

bool SdlFont::ResetAtlas(int size) {
    SDL_Surface* pixels =
        SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = pixels ? SDL_CreateTexture(m_core->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STATIC, size, size)
                                  : nullptr;
    if (!texture) {
        if (pixels)
            SDL_FreeSurface(pixels);
        return false;
    }
    SDL_FillRect(pixels, nullptr, 0);
    SDL_UpdateTexture(texture, nullptr, pixels->pixels, pixels->pitch);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (m_pixels)
        SDL_FreeSurface(m_pixels);
    m_pixels = pixels;
    m_atlas = std::make_unique<SdlTexture>(m_core, texture, size, size, "font atlas");
    m_size = size;
    // Texel (0, 0) stays clear: placeholders and empty quads point there.
    m_shelfX = 4;
    m_shelfY = 0;
    m_shelfHeight = 0;
    m_glyphs.clear();
    for (auto& face : m_faces) {
        std::fill(face->direct.begin(), face->direct.end(), kUnknown);
        face->other.clear();
    }
    ++m_generation;
    return true;
}

SdlFont::Face* SdlFont::FaceFor(int pixelSize, render::FontStyle style) {
    if (m_last && m_last->pixelSize == pixelSize && m_last->style == style)
        return m_last;
    for (auto& face : m_faces) {
        if (face->pixelSize == pixelSize && face->style == style)
            return m_last = face.get();
    }
    auto slot = static_cast<size_t>(style);
    TTF_Font* font = TTF_OpenFont(m_paths[slot].c_str(), pixelSize);
    if (!font) {
        engine::Log::Error("Font file '" + m_paths[slot] + "' can't be loaded: " + TTF_GetError());
        return nullptr;
    }
    if (m_synthetic[slot]) {
        int flags = 0;
        if (style == render::FontStyle::Bold || style == render::FontStyle::BoldItalic)
            flags |= TTF_STYLE_BOLD;
        if (style == render::FontStyle::Italic || style == render::FontStyle::BoldItalic)
            flags |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(font, flags);
    }
    auto face = std::make_unique<Face>();
    face->pixelSize = pixelSize;
    face->style = style;
    face->font = font;
    face->metrics = {static_cast<float>(TTF_FontAscent(font)),
                     static_cast<float>(-TTF_FontDescent(font)),
                     static_cast<float>(TTF_FontLineSkip(font))};
    face->direct.assign(kDirect, kUnknown);
    m_faces.push_back(std::move(face));
    return m_last = m_faces.back().get();
}

render::FontMetrics SdlFont::Metrics(int pixelSize) {
    Face* face = FaceFor(pixelSize, render::FontStyle::Normal);
    return face ? face->metrics : render::FontMetrics{};
}

bool SdlFont::GetGlyph(char32_t c, int pixelSize, render::FontStyle style, render::Glyph& glyph) {
    // Text asks for one face many times in a row; this is the path of nearly every character.
    Face* face = m_last;
    if (!face || face->pixelSize != pixelSize || face->style != style)
        face = FaceFor(pixelSize, style);
    if (!face)
        return false;
    int index = c < kDirect ? face->direct[c] : kUnknown;
    if (c >= kDirect) {
        if (auto it = face->other.find(c); it != face->other.end())
            index = it->second;
    }
    if (index == kUnknown) {
        std::uint64_t generation = m_generation;
        index = LoadGlyph(*face, c);
        if (m_generation != generation) {
            // The atlas was rebuilt while making room: every face's table is empty now.
            face = FaceFor(pixelSize, style);
        }
        if (c < kDirect) {
            face->direct[c] = index;
        } else {
            face->other[c] = index;
        }
    }
    if (index < 0)
        return false;
    glyph = m_glyphs[static_cast<size_t>(index)];
    return true;
}

bool SdlFont::Place(int width, int height, int& x, int& y) {
    if (width + kPadding > m_size || height + kPadding > m_size)
        return false;
    if (m_shelfX + width + kPadding > m_size) {
        m_shelfY += m_shelfHeight + kPadding;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + height + kPadding > m_size)
        return false;
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += width + kPadding;
    m_shelfHeight = std::max(m_shelfHeight, height);
    return true;
}

int SdlFont::LoadGlyph(Face& face, char32_t c) {
    if (!TTF_GlyphIsProvided32(face.font, c))
        return kMissing;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(face.font, c, &minX, &maxX, &minY, &maxY, &advance) != 0)
        return kMissing;
    render::Glyph glyph;
    glyph.advance = static_cast<float>(advance);
    // A glyph that couldn't fit even an empty atlas of the largest size is refused before it is
    // drawn: drawing it could take gigabytes, and making room would throw every other glyph away.
    // The outline's box is a pixel or two short of the inked one: the margin covers that.
    constexpr int kMargin = 4;
    if (maxX - minX + kMargin + kPadding > kLargestSize ||
        maxY - minY + kMargin + kPadding > kLargestSize) {
        if (!m_warnedTooLarge) {
            m_warnedTooLarge = true;
            engine::Log::Warning("Glyphs at " + std::to_string(face.pixelSize) +
                                 " pixels don't fit the font atlas; they are left out");
        }
        return kMissing;
    }
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(face.font, c, SDL_Color{255, 255, 255, 255});
    SDL_Surface* argb =
        rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rendered)
        SDL_FreeSurface(rendered);
    if (argb) {
        // The rendered surface has room around the glyph; keep only its inked pixels.
        int left = argb->w, right = -1, top = argb->h, bottom = -1;
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                if ((row[x] >> 24) == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right >= left && bottom >= top) {
            int w = right - left + 1;
            int h = bottom - top + 1;
            int ax = 0, ay = 0;
            if (!Place(w, h, ax, ay)) {
                // Full: grow, or start over at the largest size. The caller's face pointer stays
                // valid; only the glyph tables are emptied.
                if (!ResetAtlas(std::min(m_size * 2, kLargestSize)) || !Place(w, h, ax, ay)) {
                    SDL_FreeSurface(argb);
                    return kMissing;
                }
            }
            for (int y = 0; y < h; ++y) {
                const auto* src =
                    static_cast<const Uint8*>(argb->pixels) + (top + y) * argb->pitch + left * 4;
                auto* dst =
                    static_cast<Uint8*>(m_pixels->pixels) + (ay + y) * m_pixels->pitch + ax * 4;
                std::memcpy(dst, src, static_cast<size_t>(w) * 4);
            }
            SDL_Rect area{ax, ay, w, h};
            SDL_UpdateTexture(m_atlas->Get(), &area,
                              static_cast<Uint8*>(m_pixels->pixels) + ay * m_pixels->pitch + ax * 4,
                              m_pixels->pitch);
            auto size = static_cast<float>(m_size);
            glyph.x0 = static_cast<float>(minX);
            glyph.x1 = static_cast<float>(minX + w);
            glyph.y1 = static_cast<float>(maxY);
            glyph.y0 = static_cast<float>(maxY - h);
            glyph.u0 = static_cast<float>(ax) / size;
            glyph.v0 = static_cast<float>(ay) / size;
            glyph.u1 = static_cast<float>(ax + w) / size;
            glyph.v1 = static_cast<float>(ay + h) / size;
        }
        SDL_FreeSurface(argb);
    }
    m_glyphs.push_back(glyph);
    return static_cast<int>(m_glyphs.size() - 1);
}

}  // namespace sdl

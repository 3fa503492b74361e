#include "backends/sdl/SdlFont.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/engine/Changes.h"
#include "platform/engine/Log.h"

namespace sdl {

namespace {

constexpr int kPadding = 1;
constexpr int kFirstSize = 1024;
constexpr int kLargestSize = 4096;
// Reserved beyond the outline's box, which can be a pixel short of what antialiasing inks.
constexpr int kInkMargin = 2;
// A font file larger than any real one (DejaVu Sans is 740 KB; a full CJK font 20 MB).
constexpr std::uintmax_t kMaxFontFileBytes = 64u << 20;

std::string Sibling(const std::string& regular, const char* suffix) {
    std::filesystem::path p(regular);
    return (p.parent_path() / (p.stem().string() + suffix + p.extension().string())).string();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Mapped rather than read: FreeType touches only the tables it needs, and the pages are the page
// cache's, shared with every other program using the font.
std::shared_ptr<FontFile> MapFontFile(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size == 0 || size > kMaxFontFileBytes) {
        close(fd);
        error =
            size == 0 ? "it is empty" : "over " + std::to_string(kMaxFontFileBytes >> 20) + " MiB";
        return nullptr;
    }
    void* data = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::make_shared<FontFile>(static_cast<const std::uint8_t*>(data),
                                      static_cast<size_t>(size));
}

TTF_Font* OpenFace(const FontFile& file, int pixelSize) {
    SDL_RWops* source = SDL_RWFromConstMem(file.data, static_cast<int>(file.size));
    return source ? TTF_OpenFontRW(source, 1, pixelSize) : nullptr;
}

}  // namespace

FontFile::~FontFile() {
    munmap(const_cast<std::uint8_t*>(data), size);
}

// The atlas as the renderer sees it: drawing it first draws the glyphs reserved since.
class SdlFont::AtlasTexture final : public SdlTexture {
public:
    AtlasTexture(std::shared_ptr<Core> core, SdlFont& font, int size)
        : SdlTexture(std::move(core), nullptr, size, size, "font atlas"), m_font(font) {}
    SDL_Texture* Prepare() const override { return m_font.DrawPending(); }
    SDL_Texture* Texture() const { return Get(); }
    void SetTexture(SDL_Texture* texture) { Adopt(texture); }

private:
    SdlFont& m_font;
};

std::shared_ptr<SdlFont> SdlFont::Open(std::shared_ptr<Core> core, const std::string& path,
                                       std::string& error) {
    std::string why;
    auto data = MapFontFile(path, why);
    constexpr int kProbeSize = 16;
    TTF_Font* probe = data ? OpenFace(*data, kProbeSize) : nullptr;
    if (!probe) {
        error = "Font file '" + path + "' can't be loaded: " + (data ? TTF_GetError() : why);
        return nullptr;
    }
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
    font->m_files[0] = std::move(data);
    // The regular style's font from here on.
    font->m_fonts[0] = probe;
    font->m_fontSizes[0] = kProbeSize;
    return font;
}

SdlFont::SdlFont(std::shared_ptr<Core> core, std::array<std::string, 4> paths,
                 std::array<bool, 4> synthetic)
    : m_core(std::move(core)), m_paths(std::move(paths)), m_synthetic(synthetic) {
    ResetAtlas(kFirstSize);
}

const render::Texture* SdlFont::Atlas() const {
    return m_atlas.get();
}

SdlFont::~SdlFont() {
    for (TTF_Font* font : m_fonts) {
        if (font)
            TTF_CloseFont(font);
    }
}

const FontFile* SdlFont::FileData(size_t slot) {
    if (!m_files[slot]) {
        // Faces that share a file share its bytes.
        for (size_t other = 0; other < m_paths.size(); ++other) {
            if (m_files[other] && m_paths[other] == m_paths[slot])
                m_files[slot] = m_files[other];
        }
    }
    if (!m_files[slot]) {
        std::string why;
        m_files[slot] = MapFontFile(m_paths[slot], why);
        if (!m_files[slot]) {
            engine::Log::Error("Font file '" + m_paths[slot] + "' can't be loaded: " + why);
            return nullptr;
        }
    }
    return m_files[slot].get();
}

void SdlFont::ResetAtlas(int size) {
    // Glyphs not drawn yet may belong to layouts still under way: they move to the new atlas
    // rather than being dropped, so a layout that grows the atlas finds them all again.
    std::vector<Pending> carried;
    carried.swap(m_pending);
    std::vector<render::Glyph> before;
    before.swap(m_glyphs);
    m_atlas = std::make_unique<AtlasTexture>(m_core, *this, size);
    m_size = size;
    m_placed = 0;
    // Texel (0, 0) stays clear: placeholders and empty quads point there.
    m_shelfX = 4;
    m_shelfY = 0;
    m_shelfHeight = 0;
    for (auto& face : m_faces) {
        std::fill(face->direct.begin(), face->direct.end(), kUnknown);
        face->other.clear();
    }
    for (Pending& p : carried) {
        if (!Place(p.area.w, p.area.h, p.area.x, p.area.y))
            continue;
        render::Glyph glyph = before[static_cast<size_t>(p.index)];
        SetArea(glyph, p.area);
        p.index = static_cast<int>(m_glyphs.size());
        m_glyphs.push_back(glyph);
        if (p.codePoint < kDirect) {
            p.face->direct[p.codePoint] = p.index;
        } else {
            p.face->other[p.codePoint] = p.index;
        }
        ++m_placed;
        m_pending.push_back(p);
    }
    ++m_generation;
    // Every label laid out in this font must be laid out again.
    engine::Changes::Note();
}

void SdlFont::SetArea(render::Glyph& glyph, const SDL_Rect& area) const {
    const auto size = static_cast<float>(m_size);
    glyph.u0 = static_cast<float>(area.x) / size;
    glyph.v0 = static_cast<float>(area.y) / size;
    glyph.u1 = static_cast<float>(area.x + area.w) / size;
    glyph.v1 = static_cast<float>(area.y + area.h) / size;
}

SDL_Texture* SdlFont::DrawPending() {
    SDL_Texture* texture = m_atlas->Texture();
    if (!texture) {
        texture = SDL_CreateTexture(m_core->renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STATIC, m_size, m_size);
        if (!texture)
            return nullptr;
        // Cleared a strip at a time: a whole atlas of zeros would double its memory for a moment.
        constexpr int kStrip = 64;
        const std::vector<Uint32> clear(static_cast<size_t>(m_size) * kStrip, 0);
        for (int y = 0; y < m_size; y += kStrip) {
            SDL_Rect strip{0, y, m_size, std::min(kStrip, m_size - y)};
            SDL_UpdateTexture(texture, &strip, clear.data(), m_size * 4);
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        m_atlas->SetTexture(texture);
    }
    // A size at a time: each change of size costs the font a reset.
    std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
        return a.face->index < b.face->index;
    });
    std::vector<Uint32> pixels;
    for (const Pending& p : m_pending) {
        TTF_Font* font = Sized(*p.face);
        SDL_Surface* rendered =
            font ? TTF_RenderGlyph32_Blended(font, p.codePoint, SDL_Color{255, 255, 255, 255})
                 : nullptr;
        SDL_Surface* argb =
            rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (rendered)
            SDL_FreeSurface(rendered);
        if (!argb)
            continue;
        // The rendered surface has room around the glyph; its inked pixels go to the top left
        // of the glyph's place, where the outline's box begins.
        int left = argb->w, top = argb->h, right = -1, bottom = -1;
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
        pixels.assign(static_cast<size_t>(p.area.w) * static_cast<size_t>(p.area.h), 0);
        const int w = std::min(right - left + 1, p.area.w);
        const int h = std::min(bottom - top + 1, p.area.h);
        for (int y = 0; y < h; ++y) {
            const auto* src =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                (top + y) * argb->pitch) +
                left;
            std::copy(src, src + w, pixels.begin() + static_cast<std::ptrdiff_t>(y) * p.area.w);
        }
        SDL_FreeSurface(argb);
        SDL_UpdateTexture(texture, &p.area, pixels.data(), p.area.w * 4);
    }
    m_pending.clear();
    return texture;
}

SdlFont::Face* SdlFont::FaceFor(int pixelSize, render::FontStyle style) {
    if (m_last && m_last->pixelSize == pixelSize && m_last->style == style)
        return m_last;
    for (auto& face : m_faces) {
        if (face->pixelSize == pixelSize && face->style == style)
            return m_last = face.get();
    }
    auto slot = static_cast<size_t>(style);
    if (!m_fonts[slot]) {
        const FontFile* data = FileData(slot);
        if (!data)
            return nullptr;
        TTF_Font* opened = OpenFace(*data, pixelSize);
        if (!opened) {
            engine::Log::Error("Font file '" + m_paths[slot] +
                               "' can't be loaded: " + TTF_GetError());
            return nullptr;
        }
        if (m_synthetic[slot]) {
            int flags = 0;
            if (style == render::FontStyle::Bold || style == render::FontStyle::BoldItalic)
                flags |= TTF_STYLE_BOLD;
            if (style == render::FontStyle::Italic || style == render::FontStyle::BoldItalic)
                flags |= TTF_STYLE_ITALIC;
            TTF_SetFontStyle(opened, flags);
        }
        m_fonts[slot] = opened;
        m_fontSizes[slot] = pixelSize;
    }
    auto face = std::make_unique<Face>();
    face->pixelSize = pixelSize;
    face->style = style;
    face->index = static_cast<int>(m_faces.size());
    TTF_Font* font = Sized(*face);
    if (!font)
        return nullptr;
    face->metrics = {static_cast<float>(TTF_FontAscent(font)),
                     static_cast<float>(-TTF_FontDescent(font)),
                     static_cast<float>(TTF_FontLineSkip(font))};
    face->direct.assign(kDirect, kUnknown);
    m_faces.push_back(std::move(face));
    return m_last = m_faces.back().get();
}

TTF_Font* SdlFont::Sized(const Face& face) {
    auto slot = static_cast<size_t>(face.style);
    if (m_fontSizes[slot] != face.pixelSize) {
        if (TTF_SetFontSize(m_fonts[slot], face.pixelSize) != 0) {
            engine::Log::Error("Font file '" + m_paths[slot] + "' can't be set to " +
                               std::to_string(face.pixelSize) + " pixels: " + TTF_GetError());
            m_fontSizes[slot] = 0;
            return nullptr;
        }
        m_fontSizes[slot] = face.pixelSize;
    }
    return m_fonts[slot];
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
        index = LoadGlyph(*face, c, glyph);
        if (index == kNoRoom)
            return true;  // not kept: the next look-up tries again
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

int SdlFont::LoadGlyph(Face& face, char32_t c, render::Glyph& unplaced) {
    TTF_Font* font = Sized(face);
    if (!font || !TTF_GlyphIsProvided32(font, c))
        return kMissing;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &advance) != 0)
        return kMissing;
    render::Glyph glyph;
    glyph.advance = static_cast<float>(advance);
    if (maxX > minX && maxY > minY) {
        const int w = maxX - minX + kInkMargin;
        const int h = maxY - minY + kInkMargin;
        // A glyph that couldn't fit even an empty atlas of the largest size is refused before
        // it is drawn: drawing it could take gigabytes, and making room would throw every other
        // glyph away.
        if (w + kPadding > kLargestSize || h + kPadding > kLargestSize) {
            if (!m_warnedTooLarge) {
                m_warnedTooLarge = true;
                engine::Log::Warning("Glyphs at " + std::to_string(face.pixelSize) +
                                     " pixels don't fit the font atlas; they are left out");
            }
            return kMissing;
        }
        int ax = 0, ay = 0;
        if (!Place(w, h, ax, ay)) {
            if (m_size == kLargestSize && m_placed == m_pending.size()) {
                // Every glyph in it was placed since the atlas was last drawn, for layouts that
                // may still be under way (this one's too): emptying it would leave them pointing
                // at nothing, and their labels laid out again would empty it again. This glyph
                // takes its room in the text and shows nothing until a later layout finds space.
                if (!m_warnedFull) {
                    m_warnedFull = true;
                    engine::Log::Warning(
                        "The font atlas is full; glyphs that don't fit are "
                        "left out until it has room");
                }
                unplaced = glyph;
                return kNoRoom;
            }
            // Full: grow, or start over at the largest size, laying out again what was drawn
            // before. The caller's face pointer stays valid.
            ResetAtlas(std::min(m_size * 2, kLargestSize));
            if (!Place(w, h, ax, ay))
                return kMissing;
        }
        ++m_placed;
        const SDL_Rect area{ax, ay, w, h};
        m_pending.push_back({&face, c, area, static_cast<int>(m_glyphs.size())});
        glyph.x0 = static_cast<float>(minX);
        glyph.x1 = static_cast<float>(minX + w);
        glyph.y1 = static_cast<float>(maxY);
        glyph.y0 = static_cast<float>(maxY - h);
        SetArea(glyph, area);
    }
    m_glyphs.push_back(glyph);
    return static_cast<int>(m_glyphs.size() - 1);
}

}  // namespace sdl

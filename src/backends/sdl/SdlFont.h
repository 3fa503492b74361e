#pragma once

// Backend-internal: a TrueType font through SDL2_ttf, with its glyphs packed into one atlas.

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/sdl/SdlCore.h"
#include "backends/sdl/SdlTexture.h"
#include "platform/render/Font.h"

namespace sdl {

// A font file's bytes, mapped for as long as any face made from it lives.
struct FontFile {
    const std::uint8_t* data;
    std::size_t size;
    FontFile(const std::uint8_t* d, std::size_t s) : data(d), size(s) {}
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
};

// Glyphs are drawn white at the pixel size asked for and tinted by vertex colour. Bold and italic
// use the family's own faces beside the regular file (Name-Bold.ttf, Name-Oblique.ttf, …) when
// they exist, else SDL2_ttf's synthetic styles. Layout needs only a glyph's metrics: its place in
// the atlas is reserved then, and its pixels are drawn into it when the atlas is first drawn
// after it, so text that is laid out but never shown (a headless run, a hidden screen before the
// first draw) costs no rasterizing and no atlas memory. A full atlas is rebuilt twice as large
// (up to 4096 pixels), or emptied at that size, which changes its generation; a glyph too large
// for an empty atlas of that size is refused.
class SdlFont final : public render::Font {
public:
    static std::shared_ptr<SdlFont> Open(std::shared_ptr<Core> core, const std::string& path,
                                         std::string& error);
    ~SdlFont() override;

    render::FontMetrics Metrics(int pixelSize) override;
    bool GetGlyph(char32_t codePoint, int pixelSize, render::FontStyle style,
                  render::Glyph& glyph) override;
    const render::Texture* Atlas() const override;
    std::uint64_t AtlasGeneration() const override { return m_generation; }

    // Draws the glyphs reserved since the last call into the atlas texture, making it first if
    // needed. Null when the texture can't be made.
    SDL_Texture* DrawPending();

private:
    static constexpr char32_t kDirect = 0x500;  // Latin and Cyrillic look up without hashing
    static constexpr int kMissing = -1;
    static constexpr int kUnknown = -2;

    struct Face {
        int pixelSize;
        render::FontStyle style;
        TTF_Font* font;
        render::FontMetrics metrics;
        std::vector<int> direct;
        std::unordered_map<char32_t, int> other;
    };
    // A glyph with a place in the atlas and no pixels there yet.
    struct Pending {
        TTF_Font* font;
        char32_t codePoint;
        SDL_Rect area;
    };
    class AtlasTexture;

    SdlFont(std::shared_ptr<Core> core, std::array<std::string, 4> paths,
            std::array<bool, 4> synthetic);
    Face* FaceFor(int pixelSize, render::FontStyle style);
    int LoadGlyph(Face& face, char32_t codePoint);
    bool Place(int width, int height, int& x, int& y);
    void ResetAtlas(int size);
    // The file's bytes, mapped once for every face made from it.
    const FontFile* FileData(size_t slot);

    std::shared_ptr<Core> m_core;
    std::array<std::string, 4> m_paths;
    std::array<bool, 4> m_synthetic;
    std::array<std::shared_ptr<FontFile>, 4> m_files;
    std::vector<std::unique_ptr<Face>> m_faces;
    Face* m_last = nullptr;
    std::vector<render::Glyph> m_glyphs;

    int m_size = 0;
    std::unique_ptr<AtlasTexture> m_atlas;
    std::vector<Pending> m_pending;
    std::uint64_t m_generation = 1;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    bool m_warnedTooLarge = false;
};

}  // namespace sdl

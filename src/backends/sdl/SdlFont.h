#pragma once

// Backend-internal: a TrueType font through SDL2_ttf, with its glyphs packed into one atlas.

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/sdl/SdlCore.h"
#include "backends/sdl/SdlTexture.h"
#include "platform/render/Font.h"

namespace sdl {

// Glyphs are drawn white at the pixel size asked for and tinted by vertex colour. Bold and italic
// use the family's own faces beside the regular file (Name-Bold.ttf, Name-Oblique.ttf, …) when
// they exist, else SDL2_ttf's synthetic styles. A full atlas is rebuilt twice as large (up to
// 4096 pixels), or emptied at that size, which changes its generation.
class SdlFont final : public render::Font {
public:
    static std::shared_ptr<SdlFont> Open(std::shared_ptr<Core> core, const std::string& path,
                                         std::string& error);
    ~SdlFont() override;

    render::FontMetrics Metrics(int pixelSize) override;
    bool GetGlyph(char32_t codePoint, int pixelSize, render::FontStyle style,
                  render::Glyph& glyph) override;
    const render::Texture* Atlas() const override { return m_atlas.get(); }
    std::uint64_t AtlasGeneration() const override { return m_generation; }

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

    SdlFont(std::shared_ptr<Core> core, std::array<std::string, 4> paths,
            std::array<bool, 4> synthetic);
    Face* FaceFor(int pixelSize, render::FontStyle style);
    int LoadGlyph(Face& face, char32_t codePoint);
    bool Place(int width, int height, int& x, int& y);
    bool ResetAtlas(int size);

    std::shared_ptr<Core> m_core;
    std::array<std::string, 4> m_paths;
    std::array<bool, 4> m_synthetic;
    std::vector<std::unique_ptr<Face>> m_faces;
    Face* m_last = nullptr;
    std::vector<render::Glyph> m_glyphs;

    int m_size = 0;
    SDL_Surface* m_pixels = nullptr;
    std::unique_ptr<SdlTexture> m_atlas;
    std::uint64_t m_generation = 1;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    bool m_warnedTooLarge = false;
};

}  // namespace sdl

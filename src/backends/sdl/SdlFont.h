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
// (up to 4096 pixels), or emptied at that size, which changes its generation; it is emptied
// only when it holds glyphs drawn before, so a label that needs more than it holds is laid out
// once, the glyphs that don't fit keeping their room and showing nothing. A glyph too large for an
// empty atlas of that size is refused. Each style keeps one SDL2_ttf font, set to the size a call
// needs: every size opened as a font of its own would parse and copy the file's tables again (about
// 90 KB each).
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
    static constexpr int kNoRoom = -3;  // a glyph with metrics and, for now, no place

    // A style at one pixel size: its metrics and the glyphs it has looked up.
    struct Face {
        int pixelSize;
        render::FontStyle style;
        int index;  // order of making, so pending glyphs draw a face at a time
        render::FontMetrics metrics;
        std::vector<int> direct;
        std::unordered_map<char32_t, int> other;
    };
    // A glyph with a place in the atlas and no pixels there yet.
    struct Pending {
        Face* face;
        char32_t codePoint;
        SDL_Rect area;
        int index;  // in m_glyphs
    };
    class AtlasTexture;

    SdlFont(std::shared_ptr<Core> core, std::array<std::string, 4> paths,
            std::array<bool, 4> synthetic);
    Face* FaceFor(int pixelSize, render::FontStyle style);
    // The style's SDL2_ttf font, set to the face's size; null if that fails.
    TTF_Font* Sized(const Face& face);
    // The glyph's index, or kMissing, or kNoRoom with `unplaced` set to its metrics alone.
    int LoadGlyph(Face& face, char32_t codePoint, render::Glyph& unplaced);
    bool Place(int width, int height, int& x, int& y);
    void ResetAtlas(int size);
    void SetArea(render::Glyph& glyph, const SDL_Rect& area) const;
    // The file's bytes, mapped once for every face made from it.
    const FontFile* FileData(size_t slot);

    std::shared_ptr<Core> m_core;
    std::array<std::string, 4> m_paths;
    std::array<bool, 4> m_synthetic;
    std::array<std::shared_ptr<FontFile>, 4> m_files;
    std::array<TTF_Font*, 4> m_fonts{};  // by style, opened on first use
    std::array<int, 4> m_fontSizes{};    // the pixel size each is set to
    std::vector<std::unique_ptr<Face>> m_faces;
    Face* m_last = nullptr;
    std::vector<render::Glyph> m_glyphs;

    int m_size = 0;
    std::unique_ptr<AtlasTexture> m_atlas;
    std::vector<Pending> m_pending;
    std::size_t m_placed = 0;  // glyphs with a place in the atlas, drawn or pending
    std::uint64_t m_generation = 1;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    bool m_warnedTooLarge = false;
    bool m_warnedFull = false;
};

}  // namespace sdl

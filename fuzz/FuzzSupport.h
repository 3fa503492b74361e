#pragma once

// What the fuzz targets share: a check that stops the run, a reader for the settings bytes at the
// front of an input, a font of fixed metrics, a renderer that draws nothing and a private folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/render/Font.h"
#include "platform/render/Renderer.h"

namespace fuzz {

// A broken promise of the code under test is a finding like a crash: abort so libFuzzer keeps
// the input and a replay fails.
inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Settings bytes first, then the text: the text keeps every byte the settings didn't take.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte() {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    // A value in [0, count).
    int Pick(int count) { return Byte() % count; }
    bool Flag() { return (Byte() & 1) != 0; }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(m_data), m_size}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Every glyph of size s is s/2 wide; ascent 0.8·s, descent 0.2·s, line height s. Code points from
// U+10000 up are missing, so the fallback for a glyph the font lacks is exercised too.
class FixedFont final : public render::Font {
public:
    render::FontMetrics Metrics(int s) override {
        return {0.8f * static_cast<float>(s), 0.2f * static_cast<float>(s), static_cast<float>(s)};
    }
    bool GetGlyph(char32_t c, int s, render::FontStyle, render::Glyph& g) override {
        if (c >= 0x10000)
            return false;
        g = {};
        g.advance = 0.5f * static_cast<float>(s);
        if (c != U' ' && c != U'\t') {
            g.x1 = g.advance;
            g.y0 = -0.2f * static_cast<float>(s);
            g.y1 = 0.8f * static_cast<float>(s);
            g.u0 = g.v0 = 0.25f;
            g.u1 = g.v1 = 0.5f;
        }
        return true;
    }
    const render::Texture* Atlas() const override { return &m_atlas; }
    std::uint64_t AtlasGeneration() const override { return 1; }

private:
    render::Texture m_atlas{64, 64, "atlas"};
};

// Any path loads: every picture is one 64 × 32 texture, every font the fixed font.
class FakeRenderer final : public render::Renderer {
public:
    int OutputWidth() const override { return 1000; }
    int OutputHeight() const override { return 2000; }
    std::shared_ptr<render::Texture> LoadTexture(const std::string&, std::string&) override {
        return m_texture;
    }
    std::shared_ptr<render::Texture> CreateTexture(int w, int h, std::span<const std::uint8_t>,
                                                   std::string name) override {
        return std::make_shared<render::Texture>(w, h, std::move(name));
    }
    std::shared_ptr<render::Font> LoadFont(const std::string&, std::string&) override {
        return m_font;
    }
    void BeginFrame(ui::Color) override {}
    void DrawMesh(const render::Mesh&, const render::Texture*, const render::DrawTransform&, float,
                  const std::optional<ui::Rect>&) override {}
    void Present() override {}
    bool SaveScreenshot(const std::string&, std::string& error) override {
        error = "fake renderer";
        return false;
    }

private:
    std::shared_ptr<render::Texture> m_texture = std::make_shared<render::Texture>(64, 32, "image");
    std::shared_ptr<render::Font> m_font = std::make_shared<FixedFont>();
};

// A folder of this process's own, removed with it.
class TempFolder {
public:
    TempFolder() {
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        m_path = base / ("addon-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path, ec);
        Check(!ec, "the temporary folder can be created");
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Leaves the folder empty.
    void Empty() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    std::filesystem::path m_path;
};

}  // namespace fuzz

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiRuntime.h"

namespace uitest {

// Every glyph of size s is s/2 wide; ascent 0.8·s, descent 0.2·s, line height s. Glyphs fill
// their advance from the descent to the ascent. Code points from U+10000 up are missing.
class FixedFont final : public render::Font {
public:
    render::FontMetrics Metrics(int s) override {
        largestSize = std::max(largestSize, s);
        return {0.8f * s, 0.2f * s, static_cast<float>(s)};
    }
    bool GetGlyph(char32_t c, int s, render::FontStyle style, render::Glyph& g) override {
        largestSize = std::max(largestSize, s);
        if (c >= 0x10000)
            return false;
        g = {};
        g.advance = 0.5f * s;
        if (c != U' ' && c != U'\t') {
            g.x1 = g.advance;
            g.y0 = -0.2f * s;
            g.y1 = 0.8f * s;
            g.u0 = g.v0 = 0.25f;
            g.u1 = g.v1 = 0.5f;
        }
        ++lookups;
        styles[c] = style;
        return true;
    }
    const render::Texture* Atlas() const override { return &m_atlas; }
    std::uint64_t AtlasGeneration() const override { return 1; }
    int lookups = 0;
    int largestSize = 0;                           // in pixels, of every face asked for
    std::map<char32_t, render::FontStyle> styles;  // the last style each code point was asked in

private:
    render::Texture m_atlas{64, 64, "atlas"};
};

// Loads any existing file as a 64 × 32 texture and any font as a FixedFont; records draws.
class FakeRenderer final : public render::Renderer {
public:
    struct Draw {
        const render::Texture* texture;
        int vertices;
        float alpha;
        render::DrawTransform transform;
    };

    int OutputWidth() const override { return ui::Screen::Width(); }
    int OutputHeight() const override { return ui::Screen::Height(); }
    std::shared_ptr<render::Texture> LoadTexture(const std::string& path,
                                                 std::string& error) override {
        if (!std::filesystem::exists(path)) {
            error = "Image file '" + path + "' doesn't exist";
            return nullptr;
        }
        return std::make_shared<render::Texture>(64, 32,
                                                 std::filesystem::path(path).stem().string());
    }
    std::shared_ptr<render::Texture> CreateTexture(int w, int h, std::span<const std::uint8_t>,
                                                   std::string name) override {
        return std::make_shared<render::Texture>(w, h, std::move(name));
    }
    std::shared_ptr<render::Font> LoadFont(const std::string& path, std::string& error) override {
        if (path == "missing.ttf") {
            error = "Font file 'missing.ttf' doesn't exist";
            return nullptr;
        }
        return font;
    }
    void BeginFrame(ui::Color) override { draws.clear(); }
    void DrawMesh(const render::Mesh& mesh, const render::Texture* texture,
                  const render::DrawTransform& t, float alpha,
                  const std::optional<ui::Rect>&) override {
        draws.push_back({texture, mesh.VertexCount(), alpha, t});
    }
    void Present() override { ++presents; }
    bool SaveScreenshot(const std::string&, std::string& error) override {
        error = "fake renderer";
        return false;
    }

    std::shared_ptr<FixedFont> font = std::make_shared<FixedFont>();
    std::vector<Draw> draws;
    int presents = 0;
};

// An engine on a 0.1 s fixed step with a 1000 × 2000 screen, a fake renderer and the UI runtime.
struct UiFixture : ::testing::Test {
    UiFixture() : engine(std::make_unique<engine::FixedStepClock>(0.1)) {
        ui::Screen::Set(1000, 2000, 160);
        ui::Screen::ResetSafeArea();
        ui::Resources::Clear();
        ui::Resources::SetAssetsDir({});
        ui::Resources::SetDefaultFont("default.ttf");
        runtime = std::make_unique<ui::UiRuntime>(engine, &renderer);
    }
    ~UiFixture() {
        engine.GetScene().Clear();
        runtime.reset();
        ui::Resources::Clear();
    }

    engine::Scene& Scene() { return engine.GetScene(); }
    // Loads `objects` (the JSON list) as the scene and runs one frame.
    void Load(const std::string& objects) {
        auto result = Scene().LoadFromText("{\"objects\": " + objects + "}");
        ASSERT_TRUE(result.ok) << result.error;
        engine.RunFrame();
    }
    template <class T>
    T& Get(const std::string& path) {
        engine::GameObject* object = Scene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        T* component = object ? object->GetComponent<T>() : nullptr;
        EXPECT_NE(component, nullptr) << path;
        return *component;
    }

    FakeRenderer renderer;
    engine::Engine engine;
    std::unique_ptr<ui::UiRuntime> runtime;
};

}  // namespace uitest

#pragma once

// Backend-internal: draws meshes with SDL_RenderGeometry into a window or an in-memory surface.

#include <SDL.h>

#include <memory>
#include <vector>

#include "backends/sdl/SdlCore.h"
#include "platform/render/Renderer.h"

namespace sdl {

class SdlRenderer final : public render::Renderer {
public:
    explicit SdlRenderer(std::shared_ptr<Core> core) : m_core(std::move(core)) {}

    // The part of the output the app draws in: all of it, or the viewport.
    int OutputWidth() const override;
    int OutputHeight() const override;
    // The whole window or surface, in pixels.
    void WholeOutputSize(int& width, int& height) const;
    // Draws (and takes screenshots) only in this part of the output, in SDL's pixels (origin
    // top-left); the rest is cleared to black. An empty rectangle gives back the whole output.
    void SetViewport(const SDL_Rect& viewport);
    // The phone's screen in the window; empty when it is the whole output.
    const SDL_Rect& Viewport() const { return m_viewport; }
    // Headless only: draws into a frame of this size from now on (the surface's own size again
    // gives the surface back). The textures made so far stay usable.
    bool ResizeHeadless(int width, int height, std::string& error);

    std::shared_ptr<render::Texture> LoadTexture(const std::string& path,
                                                 std::string& error) override;
    std::shared_ptr<render::Texture> CreateTexture(int width, int height,
                                                   std::span<const std::uint8_t> rgba,
                                                   std::string name) override;
    std::shared_ptr<render::Font> LoadFont(const std::string& path, std::string& error) override;

    void BeginFrame(ui::Color clear) override;
    void DrawMesh(const render::Mesh& mesh, const render::Texture* texture,
                  const render::DrawTransform& transform, float alpha,
                  const std::optional<ui::Rect>& clip) override;
    void Present() override;
    bool SaveScreenshot(const std::string& path, std::string& error) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height,
                    std::string& error) override;

    const std::shared_ptr<Core>& GetCore() const { return m_core; }
    // The largest picture side a texture may have.
    int MaxTextureSide() const;

private:
    void SetClip(const std::optional<ui::Rect>& clip);

    std::shared_ptr<Core> m_core;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<int> m_quadIndices;
    bool m_clipped = false;
    SDL_Rect m_clip{};
    SDL_Rect m_viewport{};  // empty: the whole output
};

}  // namespace sdl

/*
 * Turns the app's meshes, whose y axis points up, into SDL geometry for a window, a memory surface
 * or an off-screen target. A frame runs BeginFrame, then DrawMesh calls, then Present; BeginFrame
 * resets clip and viewport, so the remembered clip agrees with SDL's. The drawing size is the
 * viewport's if one is set, else SDL's, and the y flip, the clip and both read-backs rest on it.
 * Textures share the renderer's Core, and pictures from files are decoded at their first draw.
 */
#include "backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/png/Png.h"
#include "backends/sdl/SdlFont.h"
#include "backends/sdl/SdlTexture.h"
#include "platform/storage/Files.h"
#include "platform/ui/Resources.h"

namespace sdl {

void SdlRenderer::WholeOutputSize(int& width, int& height) const {
    // Zeroed first, so a failed query gives 0x0. With a render target set, SDL reports that
    // target's size, so the result follows ResizeHeadless.
    width = height = 0;
    SDL_GetRendererOutputSize(m_core->renderer, &width, &height);
}

int SdlRenderer::OutputWidth() const {
    if (!SDL_RectEmpty(&m_viewport))
        return m_viewport.w;
    int w = 0, h = 0;
    WholeOutputSize(w, h);
    return w;
}

int SdlRenderer::OutputHeight() const {
    if (!SDL_RectEmpty(&m_viewport))
        return m_viewport.h;
    int w = 0, h = 0;
    WholeOutputSize(w, h);
    return h;
}

bool SdlRenderer::ResizeHeadless(int width, int height, std::string& error) {
    Core& core = *m_core;
    if (!core.surface) {
        error = "only a headless frame can be resized this way";
        return false;
    }
    // The software renderer can't change its surface, but it can draw into a texture of any size.
    SDL_Texture* target = nullptr;
    // A null target stands for the surface itself, so its own size needs no texture. The new
    // texture is made before anything changes; if that fails, drawing goes on into the old frame.
    if (width != core.surface->w || height != core.surface->h) {
        target = SDL_CreateTexture(core.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                   width, height);
        if (!target) {
            error = "No memory for a " + std::to_string(width) + "x" + std::to_string(height) +
                    " frame: " + SDL_GetError();
            return false;
        }
    }
    // Switch first, destroy after: until this call the old texture is still the renderer's target.
    SDL_SetRenderTarget(core.renderer, target);
    if (core.target)
        SDL_DestroyTexture(core.target);
    core.target = target;
    return true;
}

void SdlRenderer::SetViewport(const SDL_Rect& viewport) {
    // Only stored here: OutputWidth and OutputHeight change at once, but SDL gets the rectangle at
    // the next BeginFrame. Set it between frames, or DrawMesh flips y by a height SDL's viewport
    // doesn't have yet.
    m_viewport = viewport;
}

int SdlRenderer::MaxTextureSide() const {
    // Phones' GPUs commonly stop at 8192; a picture that size is already 256 MiB of pixels.
    constexpr int kLargest = 8192;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_core->renderer, &info) != 0)
        return kLargest;
    // A reported 0 sets no bound. Limits of 16384 by 4096 yield 4096, since one number must hold
    // for both sides.
    int side = kLargest;
    if (info.max_texture_width > 0)
        side = std::min(side, info.max_texture_width);
    if (info.max_texture_height > 0)
        side = std::min(side, info.max_texture_height);
    return side;
}

std::shared_ptr<render::Texture> SdlRenderer::LoadTexture(const std::string& path,
                                                          std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Image file '" + path + "' doesn't exist";
        return nullptr;
    }
    // Reading the header now gives the texture its size and lets the caller hear of a bad file
    // before any pixels are decoded.
    const png::Limits limits{MaxTextureSide()};
    png::Picture header;
    std::string why;
    if (!png::ReadHeader(path, limits, header, why)) {
        error = "Image file '" + path + "' can't be loaded: " + why;
        return nullptr;
    }
    // Decoded when first drawn; a file that breaks after its header draws nothing and is
    // reported then.
    auto make = [core = m_core, path, limits]() -> SDL_Texture* {
        // Runs after LoadTexture has returned, when the caller's error string is out of reach,
        // hence ReportError. The captured path and limits are copies, and the shared core stays
        // alive with them.
        png::Picture picture;
        std::string why;
        if (!png::Decode(path, limits, picture, why)) {
            ui::Resources::ReportError("Image file '" + path + "' can't be loaded: " + why);
            return nullptr;
        }
        SDL_Texture* texture =
            SDL_CreateTexture(core->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              picture.width, picture.height);
        if (!texture) {
            ui::Resources::ReportError("Image file '" + path +
                                       "' can't be made a texture: " + SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(texture, nullptr, picture.rgba.data(), picture.width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    };
    return std::make_shared<SdlTexture>(m_core, std::move(make), header.width, header.height,
                                        std::filesystem::path(path).stem().string());
}

std::shared_ptr<render::Texture> SdlRenderer::CreateTexture(int width, int height,
                                                            std::span<const std::uint8_t> rgba,
                                                            std::string name) {
    // Widened before multiplying: 30000x30000 needs 3,600,000,000 bytes, more than a 32-bit int
    // holds. A longer span is accepted and its tail ignored; a shorter one would make SDL read
    // past its end.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTexture(m_core->renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture)
        return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return std::make_shared<SdlTexture>(m_core, texture, width, height, std::move(name));
}

std::shared_ptr<render::Font> SdlRenderer::LoadFont(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Font file '" + path + "' doesn't exist";
        return nullptr;
    }
    return SdlFont::Open(m_core, path, error);
}

void SdlRenderer::BeginFrame(ui::Color clear) {
    SDL_Renderer* r = m_core->renderer;
    // Clip and flag are reset together; otherwise SetClip could take last frame's rectangle as
    // still set and skip the call.
    SDL_RenderSetClipRect(r, nullptr);
    m_clipped = false;
    auto channel = [](float v) {
        // Clamped before the cast so it can't wrap; 0.5 gives 127.5, which rounds to 128.
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    // SDL puts the viewport back to the whole window when the window changes size, so it is set
    // again for every frame. The bars beside a letterboxed screen take the app's background, so
    // they read as more of the app rather than as a hole in it.
    SDL_RenderSetViewport(r, nullptr);
    SDL_SetRenderDrawColor(r, channel(clear.r), channel(clear.g), channel(clear.b), 255);
    SDL_RenderClear(r);
    if (!SDL_RectEmpty(&m_viewport))
        SDL_RenderSetViewport(r, &m_viewport);
    // Applies to meshes without a texture; textured ones blend by the mode set on the texture.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::SetClip(const std::optional<ui::Rect>& clip) {
    if (!clip) {
        if (m_clipped)
            SDL_RenderSetClipRect(m_core->renderer, nullptr);
        m_clipped = false;
        return;
    }
    int height = OutputHeight();
    // SDL counts y downwards, so the clip's upper edge gives the first row: at output height 800,
    // a YMax of 150 becomes y 650. SDL takes the clip relative to the viewport, hence OutputHeight
    // and not the whole output's.
    SDL_Rect rect{
        static_cast<int>(std::floor(clip->x)), static_cast<int>(std::floor(height - clip->YMax())),
        static_cast<int>(std::ceil(clip->width)), static_cast<int>(std::ceil(clip->height))};
    // Skipping an unchanged clip is right only while every clip change goes through here or
    // BeginFrame.
    if (m_clipped && SDL_RectEquals(&rect, &m_clip))
        return;
    m_clip = rect;
    m_clipped = true;
    SDL_RenderSetClipRect(m_core->renderer, &m_clip);
}

void SdlRenderer::DrawMesh(const render::Mesh& mesh, const render::Texture* texture,
                           const render::DrawTransform& transform, float alpha,
                           const std::optional<ui::Rect>& clip) {
    const auto& source = mesh.Vertices();
    if (source.empty())
        return;
    const float height = static_cast<float>(OutputHeight());
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    m_vertices.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const render::Vertex& v = source[i];
        SDL_Vertex& out = m_vertices[i];
        out.position.x = transform.origin.x + v.position.x * transform.scale;
        // At height 800, origin 100 and scale 2, a vertex at y 20 lands on 800 - 140 = 660.
        out.position.y = height - (transform.origin.y + v.position.y * transform.scale);
        out.color = {v.color.r, v.color.g, v.color.b,
                     static_cast<Uint8>(std::lround(v.color.a * a))};
        out.tex_coord = {v.uv.x, v.uv.y};
    }
    const int* indices = nullptr;
    int indexCount = 0;
    if (mesh.HasTriangles()) {
        m_indices.assign(mesh.Indices().begin(), mesh.Indices().end());
        indices = m_indices.data();
        indexCount = static_cast<int>(m_indices.size());
    } else {
        // Without triangles, each four vertices in a row form a quad, cut along its 0-2 diagonal.
        // The index list only grows and is reused by later meshes: at 6 entries the next base is
        // 4, which adds 4, 5, 6, 4, 6, 7. One to three leftover vertices are not drawn.
        size_t quads = source.size() / 4;
        while (m_quadIndices.size() < quads * 6) {
            int base = static_cast<int>(m_quadIndices.size() / 6) * 4;
            for (int k : {0, 1, 2, 0, 2, 3})
                m_quadIndices.push_back(base + k);
        }
        indices = m_quadIndices.data();
        indexCount = static_cast<int>(quads * 6);
    }
    if (indexCount == 0)
        return;
    SetClip(clip);
    SDL_Texture* sdlTexture = nullptr;
    // A null texture fails the cast, and the mesh is drawn in its vertex colours alone. For a
    // picture from a file, the first Prepare decodes it here, in the middle of the frame.
    if (const auto* own = dynamic_cast<const SdlTexture*>(texture)) {
        sdlTexture = own->Prepare();
        // A picture that can't be drawn leaves its place empty rather than a white box.
        if (!sdlTexture)
            return;
    }
    SDL_RenderGeometry(m_core->renderer, sdlTexture, m_vertices.data(),
                       static_cast<int>(m_vertices.size()), indices, indexCount);
}

void SdlRenderer::Present() {
    if (m_core->window) {
        SDL_RenderPresent(m_core->renderer);
    } else {
        // With no window to show, the flush makes SDL carry out its queued commands, so the
        // surface or target holds the finished frame.
        SDL_RenderFlush(m_core->renderer);
    }
}

// The PNG is encoded into memory and then written with every error checked, so a failed write
// never leaves an empty or cut-off picture behind.
bool SdlRenderer::SaveScreenshot(const std::string& path, std::string& error) {
    int w = OutputWidth(), h = OutputHeight();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!shot) {
        error = std::string("screenshot: no memory for the picture: ") + SDL_GetError();
        return false;
    }
    // A null area reads SDL's current viewport, which is w by h once BeginFrame has applied it.
    // Surface rows may be padded, for example 101 pixels to 304 bytes instead of 303, so the
    // encoder gets the pitch too.
    bool ok = SDL_RenderReadPixels(m_core->renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels,
                                   shot->pitch) == 0;
    if (!ok) {
        error = std::string("screenshot: the frame can't be read: ") + SDL_GetError();
    }
    std::vector<std::uint8_t> encoded;
    if (std::string why; ok && !png::EncodeRgb(w, h, static_cast<const std::uint8_t*>(shot->pixels),
                                               shot->pitch, encoded, why)) {
        error = "screenshot: the picture can't be encoded: " + why;
        ok = false;
    }
    // Failures after the allocation clear ok instead of returning, so the surface is freed on each
    // path and the first error is kept.
    SDL_FreeSurface(shot);
    std::error_code ec;
    if (ok && !engine::Files::WriteAllBytes(path, encoded, &ec)) {
        error = "screenshot: '" + path + "' can't be written: " + ec.message();
        ok = false;
    }
    return ok;
}

bool SdlRenderer::ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height,
                             std::string& error) {
    width = OutputWidth();
    height = OutputHeight();
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (SDL_RenderReadPixels(m_core->renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(),
                             width * 3) != 0) {
        error = std::string("the frame can't be read: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace sdl

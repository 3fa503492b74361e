#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace render {

// How a mesh's local units map to screen pixels (y up, origin at the lower-left corner).
struct DrawTransform {
    ui::Vec2 origin;
    float scale = 1;
    friend bool operator==(const DrawTransform&, const DrawTransform&) = default;
};

// Draws meshes into a frame. The window's renderer presents to the screen; the headless one draws
// into memory. Screenshots read back what was drawn since BeginFrame.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual int OutputWidth() const = 0;
    virtual int OutputHeight() const = 0;

    // Null with `error` set (naming the file) when the file is missing or not a picture.
    virtual std::shared_ptr<Texture> LoadTexture(const std::string& path, std::string& error) = 0;
    // From tightly packed 8-bit RGBA rows, top row first.
    virtual std::shared_ptr<Texture> CreateTexture(int width, int height,
                                                   std::span<const std::uint8_t> rgba,
                                                   std::string name) = 0;
    virtual std::shared_ptr<Font> LoadFont(const std::string& path, std::string& error) = 0;

    virtual void BeginFrame(ui::Color clear) = 0;
    // `alpha` multiplies every vertex's alpha; `clip`, in screen pixels, limits what is drawn.
    virtual void DrawMesh(const Mesh& mesh, const Texture* texture, const DrawTransform& transform,
                          float alpha, const std::optional<ui::Rect>& clip) = 0;
    virtual void Present() = 0;
    // Writes what has been drawn since BeginFrame as a PNG file.
    virtual bool SaveScreenshot(const std::string& path, std::string& error) = 0;
    // What has been drawn since BeginFrame as tightly packed 8-bit RGB rows, top row first, for
    // measuring a frame without a file. A renderer that can't read back says so.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height,
                            std::string& error) {
        (void)rgb, (void)width, (void)height;
        error = "this renderer can't read back what it drew";
        return false;
    }
};

}  // namespace render

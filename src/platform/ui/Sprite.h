#pragma once

#include <memory>
#include <string>

#include "platform/render/Texture.h"
#include "platform/ui/Geometry.h"

namespace ui {

// A picture for images: a texture, the part of it to show (in texture pixels, y down from the top
// row) and a name.
struct Sprite {
    std::shared_ptr<render::Texture> texture;
    Rect rect;
    std::string name;

    bool IsValid() const { return texture != nullptr; }
    // The whole texture, named after it.
    static Sprite FromTexture(std::shared_ptr<render::Texture> texture);
    // The picture at an asset path; an invalid sprite when the file can't be loaded.
    static Sprite Load(const std::string& path);
};

}  // namespace ui

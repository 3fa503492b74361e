#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

namespace ui {

// Pictures and fonts by asset path, loaded once through the current renderer. A file that can't be
// loaded is reported once (logged and kept as an asset error, which fails a start-up); the caller
// gets null and draws nothing in its place.
class Resources {
public:
    // The renderer that loads and creates textures; null drops every cache.
    static void SetRenderer(render::Renderer* renderer);
    static render::Renderer* GetRenderer();
    // Relative asset paths are taken from this folder.
    static void SetAssetsDir(std::string dir);
    static std::string ResolvePath(const std::string& path);

    static std::shared_ptr<render::Texture> Texture(const std::string& path);
    static std::shared_ptr<render::Font> Font(const std::string& path);
    // The font of labels that name none.
    static void SetDefaultFont(std::string path);
    static std::shared_ptr<render::Font> DefaultFont();

    // Every file that failed to load, oldest first; for start-up checks.
    static const std::vector<std::string>& Errors();
    static void ReportError(const std::string& error);
    static void ClearErrors();
    static void Clear();
};

}  // namespace ui

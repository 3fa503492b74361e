#pragma once

// Backend-internal.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "backends/sdl/SdlCore.h"
#include "platform/render/Texture.h"

namespace sdl {

// A texture of the renderer. One made from a file learns its size from the file's header and
// decodes its pixels on first use, so pictures that are never drawn cost neither time nor memory.
class SdlTexture : public render::Texture {
public:
    using Maker = std::function<SDL_Texture*()>;

    SdlTexture(std::shared_ptr<Core> core, SDL_Texture* texture, int width, int height,
               std::string name)
        : render::Texture(width, height, std::move(name)),
          m_core(std::move(core)),
          m_texture(texture) {}
    SdlTexture(std::shared_ptr<Core> core, Maker make, int width, int height, std::string name)
        : render::Texture(width, height, std::move(name)),
          m_core(std::move(core)),
          m_make(std::move(make)) {}
    ~SdlTexture() override {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
    }

    // The texture, made now if it is made on first use; null when that failed.
    SDL_Texture* Get() const {
        if (m_make) {
            Maker make = std::move(m_make);
            m_make = nullptr;
            m_texture = make();
        }
        return m_texture;
    }
    // Brings the pixels up to date before a draw.
    virtual SDL_Texture* Prepare() const { return Get(); }

protected:
    // For a texture its owner makes later.
    void Adopt(SDL_Texture* texture) { m_texture = texture; }

private:
    std::shared_ptr<Core> m_core;  // declared first: destroyed after the texture
    mutable SDL_Texture* m_texture = nullptr;
    mutable Maker m_make;
};

}  // namespace sdl

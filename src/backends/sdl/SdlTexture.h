#pragma once

// Backend-internal.

#include <SDL.h>

#include <memory>
#include <string>

#include "backends/sdl/SdlCore.h"
#include "platform/render/Texture.h"

namespace sdl {

class SdlTexture final : public render::Texture {
public:
    SdlTexture(std::shared_ptr<Core> core, SDL_Texture* texture, int width, int height,
               std::string name)
        : render::Texture(width, height, std::move(name)),
          m_core(std::move(core)),
          m_texture(texture) {}
    ~SdlTexture() override { SDL_DestroyTexture(m_texture); }

    SDL_Texture* Get() const { return m_texture; }

private:
    std::shared_ptr<Core> m_core;  // declared first: destroyed after the texture
    SDL_Texture* m_texture;
};

}  // namespace sdl

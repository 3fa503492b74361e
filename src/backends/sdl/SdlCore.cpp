#include "backends/sdl/SdlCore.h"

#include <cstdlib>

#include <SDL_ttf.h>

#include "backends/png/Png.h"
#include "platform/engine/Log.h"

namespace sdl {

Core::~Core() {
    if (target)
        SDL_DestroyTexture(target);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    if (surface)
        SDL_FreeSurface(surface);
    std::free(pixels);
    if (m_ttf)
        TTF_Quit();
    if (m_video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Core::InitLibraries(std::string& error) {
    if (TTF_Init() != 0) {
        error = std::string("Fonts can't be used: ") + TTF_GetError();
        return false;
    }
    m_ttf = true;
    // Scaled pictures and text look smooth rather than blocky.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    return true;
}

std::shared_ptr<Core> Core::CreateWindowed(const std::string& title, int width, int height,
                                           bool vsync, std::string& error) {
    auto core = std::make_shared<Core>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("No display for a window (use --headless): ") + SDL_GetError();
        return nullptr;
    }
    core->m_video = true;
    if (!core->InitLibraries(error))
        return nullptr;
    core->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!core->window) {
        error = std::string("The window can't be opened: ") + SDL_GetError();
        return nullptr;
    }
    // Without a GPU, Mesa's software GL driver starts a rasterizer thread per core; the UI draws
    // only frames that changed, and two threads draw them as fast for a quarter of the start-up.
    // A setting the user made stays.
    setenv("LP_NUM_THREADS", "2", /*overwrite=*/0);
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    core->renderer = SDL_CreateRenderer(core->window, -1, flags);
    core->accelerated = core->renderer != nullptr;
    if (!core->renderer) {
        engine::Log::Warning(std::string("No accelerated renderer, drawing in software: ") +
                             SDL_GetError());
        core->renderer = SDL_CreateRenderer(core->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!core->renderer) {
        error = std::string("The window can't be drawn in: ") + SDL_GetError();
        return nullptr;
    }
    return core;
}

void Core::SetWindowIcon(const std::string& path) {
    if (!window)
        return;
    png::Picture picture;
    std::string error;
    if (!png::Decode(path, {.maxSide = 1024}, picture, error)) {
        engine::Log::Warning("The window icon '" + path + "' can't be read: " + error);
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(picture.rgba.data(), picture.width, picture.height, 32,
                                           picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

std::shared_ptr<Core> Core::CreateHeadless(int width, int height, std::string& error) {
    auto core = std::make_shared<Core>();
    if (!core->InitLibraries(error))
        return nullptr;
    // A headless frame is drawn only for a screenshot. Memory the kernel hands out zeroed costs
    // nothing until then, where SDL's own surface would clear every pixel up front.
    const int pitch = width * 4;
    if (width > 0 && height > 0)
        core->pixels =
            std::calloc(static_cast<std::size_t>(height), static_cast<std::size_t>(pitch));
    if (core->pixels) {
        core->surface = SDL_CreateRGBSurfaceWithFormatFrom(core->pixels, width, height, 32, pitch,
                                                           SDL_PIXELFORMAT_RGB888);
    }
    if (!core->surface) {
        error = std::string("No memory for a ") + std::to_string(width) + "x" +
                std::to_string(height) + " frame" +
                (core->pixels ? std::string(": ") + SDL_GetError() : std::string());
        return nullptr;
    }
    core->renderer = SDL_CreateSoftwareRenderer(core->surface);
    if (!core->renderer) {
        error = std::string("The software renderer can't start: ") + SDL_GetError();
        return nullptr;
    }
    return core;
}

}  // namespace sdl

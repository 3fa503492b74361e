#pragma once

// Backend-internal: the SDL window or surface and renderer, shared by everything made from them.

#include <SDL.h>

#include <memory>
#include <string>

namespace sdl {

// Owns SDL's video side for as long as any texture or font made from it lives: the renderer is
// destroyed (and the libraries shut down) only with the last of them, so no texture ever outlives
// its renderer.
struct Core {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // headless only
    void* pixels = nullptr;          // the surface's, ours to free after it
    SDL_Texture* target = nullptr;   // headless only: the frame after a resize
    SDL_Renderer* renderer = nullptr;
    bool accelerated = false;

    Core() = default;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core();

    static std::shared_ptr<Core> CreateWindowed(const std::string& title, int width, int height,
                                                bool vsync, std::string& error);
    static std::shared_ptr<Core> CreateHeadless(int width, int height, std::string& error);
    // The window's icon from a PNG of at most 1024 pixels a side; a warning when it can't be read.
    void SetWindowIcon(const std::string& path);

private:
    bool m_video = false;
    bool m_ttf = false;
    bool InitLibraries(std::string& error);
};

}  // namespace sdl

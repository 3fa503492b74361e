// The floor for the app's headless start: a bare SDL2 program doing the same visible work. It
// parses the scene file and draws one frame in software, a rectangle for every object, then
// exits. Usage: bare_start SCENE.json [WIDTHxHEIGHT]

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

int Draw(SDL_Renderer* renderer, const nlohmann::json& objects, int depth) {
    int drawn = 0;
    for (const auto& object : objects) {
        SDL_Rect rect{10 * depth, 10 * drawn, 100, 20};
        SDL_SetRenderDrawColor(renderer, 40, 60, 90, 255);
        SDL_RenderFillRect(renderer, &rect);
        ++drawn;
        if (object.contains("children"))
            drawn += Draw(renderer, object["children"], depth + 1);
    }
    return drawn;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_start SCENE.json [WIDTHxHEIGHT]\n");
        return 2;
    }
    int width = 540, height = 960;
    if (argc > 2)
        std::sscanf(argv[2], "%dx%d", &width, &height);
    std::ifstream file(argv[1]);
    nlohmann::json scene = nlohmann::json::parse(file, nullptr, false);
    if (scene.is_discarded() || !scene.contains("objects"))
        return 2;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer)
        return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    int drawn = Draw(renderer, scene["objects"], 0);
    SDL_RenderFlush(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return drawn > 0 ? 0 : 1;
}

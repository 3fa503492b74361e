// The floor for the app's headless start: a bare SDL2 program doing the same visible work. It
// parses the scene file and draws one frame in software, a rectangle for every object, then
// exits. Built a second time as bare_start_web, it also sets up libcurl and reads the scene
// file through it, as the app's first frame starts web requests: the difference between the two
// is what the web layer's library costs by itself. With `window` it draws that frame in a window
// through the renderer the app asks for and presents it: the floor of the app's first present.
// Usage: bare_start SCENE.json [WIDTHxHEIGHT [window]]

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#ifdef BARE_WITH_WEB
#include <curl/curl.h>
#endif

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
    std::string text;
#ifdef BARE_WITH_WEB
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    std::string url = std::string("file://") + argv[1];
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &text);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    if (curl_easy_perform(easy) != CURLE_OK)
        return 1;
    curl_easy_cleanup(easy);
#else
    std::ifstream file(argv[1]);
    std::stringstream read;
    read << file.rdbuf();
    text = read.str();
#endif
    nlohmann::json scene = nlohmann::json::parse(text, nullptr, false);
    if (scene.is_discarded() || !scene.contains("objects"))
        return 2;
    const bool windowed = argc > 3 && std::strcmp(argv[3], "window") == 0;
    SDL_Surface* surface = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (windowed) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return 1;
        window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        setenv("LP_NUM_THREADS", "2", 0);
        renderer = window ? SDL_CreateRenderer(window, -1,
                                               SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                          : nullptr;
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    if (!renderer)
        return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    int drawn = Draw(renderer, scene["objects"], 0);
    if (windowed)
        SDL_RenderPresent(renderer);
    else
        SDL_RenderFlush(renderer);
    SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return drawn > 0 ? 0 : 1;
}

// Preloaded into the app by bench/window_bench.py: writes the monotonic time, in nanoseconds, of
// every frame the window presents, and of the start and end of making the window and its
// renderer, one "EVENT TIME" line each, to the file PRESENT_PROBE_FILE names. The app itself knows
// nothing of it.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void Note(const char* event) {
    static int out = [] {
        const char* path = std::getenv("PRESENT_PROBE_FILE");
        return path ? open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    }();
    if (out < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    int n = std::snprintf(line, sizeof line, "%s %lld\n", event,
                          static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (write(out, line, static_cast<size_t>(n)) != n) {
        close(out);
        out = -1;
    }
}

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(renderer);
    Note("present");
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static auto real =
        Real<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    Note("window-start");
    SDL_Window* window = real(title, x, y, w, h, flags);
    Note("window-end");
    return window;
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    static auto real = Real<SDL_Renderer* (*)(SDL_Window*, int, Uint32)>("SDL_CreateRenderer");
    Note("renderer-start");
    SDL_Renderer* renderer = real(window, index, flags);
    Note("renderer-end");
    return renderer;
}

int SDL_InitSubSystem(Uint32 flags) {
    static auto real = Real<int (*)(Uint32)>("SDL_InitSubSystem");
    const bool video = (flags & SDL_INIT_VIDEO) != 0;
    if (video)
        Note("video-start");
    int result = real(flags);
    if (video)
        Note("video-end");
    return result;
}
}

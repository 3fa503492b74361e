// Preloaded into the app by bench/window_bench.py: writes the monotonic time of every frame the
// window presents, one line each in nanoseconds, to the file PRESENT_PROBE_FILE names. The app
// itself knows nothing of it.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static int out = [] {
        const char* path = std::getenv("PRESENT_PROBE_FILE");
        return path ? open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    }();
    real(renderer);
    if (out >= 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[32];
        int n = std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        if (write(out, line, static_cast<size_t>(n)) != n)
            close(out), out = -1;
    }
}

/*
 * Starts xdg-open as a child process for each address and remembers its pid until a later open
 * collects it without blocking.
 */
#include "backends/desktop/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

extern char** environ;

namespace desktop {

namespace {

std::vector<pid_t>& Running() {
    static std::vector<pid_t> running;
    return running;
}

void ReapFinished() {
    // With WNOHANG, waitpid gives 0 while the child still runs. Its pid (ended) or -1 (nothing to
    // wait for) drops the entry.
    std::erase_if(Running(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

int StartSystemOpener(const std::string& url) {
    ReapFinished();
    std::string program = "xdg-open";
    // A copy, since argv needs writable char pointers.
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        engine::Log::Warning("Can't run xdg-open: " + std::string(std::strerror(error)));
        return -1;
    }
    Running().push_back(pid);
    return pid;
}

void InstallUrlOpener() {
    engine::Application::SetUrlOpener([](const std::string& url) { StartSystemOpener(url); });
}

}  // namespace desktop

#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "install/InstallTestSupport.h"
#include "platform/engine/Log.h"

namespace faulttest {

// The install app is the install tests' own.
using installtest::InstallApp;
using installtest::kInstallButton;
using installtest::kManualButton;
using installtest::kNotSaved;
using installtest::kSaved;

// The lines of a capture that start with `prefix`.
inline std::vector<std::string> LinesStartingWith(const engine::CaptureLogSink& log,
                                                  std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : log.Lines()) {
        if (std::string_view(line.text).starts_with(prefix))
            found.push_back(line.text);
    }
    return found;
}

// What a child killed at a chosen moment left behind.
template <class Value>
struct Killed {
    std::string error;           // empty when the child started and died of the kill
    std::vector<Value> reports;  // every value it wrote, its ready mark first
};

// Forks a child that runs `work(reportFd)` and never returns from it: it writes a Value (a ready
// mark) before it begins, then one after each step it finishes. Once the ready mark is there,
// `delay` passes, the child is killed with SIGKILL and reaped, and its reports are read.
template <class Value, class Work>
Killed<Value> KillWhileWorking(const Work& work, std::chrono::microseconds delay) {
    Killed<Value> result;
    int report[2];
    if (::pipe(report) != 0) {
        result.error = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        work(report[1]);
        ::_exit(127);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        result.error = "no child";
        return result;
    }
    pollfd ready{report[0], POLLIN, 0};
    const bool started = ::poll(&ready, 1, 10000) == 1;
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Its end of the pipe is closed now, so this reads to the end.
    Value value{};
    while (::read(report[0], &value, sizeof value) == sizeof value)
        result.reports.push_back(value);
    ::close(report[0]);
    if (!started)
        result.error = "the child never started";
    else if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        result.error = "the child ended before the kill";
    else if (result.reports.empty())
        result.error = "no ready mark";
    return result;
}

}  // namespace faulttest

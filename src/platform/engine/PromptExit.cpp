/*
 * Keeps one process-wide shutdown deadline in atomics, so threads read it without a lock. Begin
 * replaces the initial time_point::max() once, and waiters go by what Deadline returns. The grace
 * has to be armed before Begin, which reads it a single time to decide whether to start the
 * hard-stop thread.
 */
#include "platform/engine/PromptExit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine {

namespace {
std::atomic<PromptExit::Clock::rep> s_deadline{
    PromptExit::Clock::time_point::max().time_since_epoch().count()};
std::atomic<bool> s_abandoned{false};
std::atomic<PromptExit::Clock::rep> s_hardStopGrace{-1};
}  // namespace

void PromptExit::ArmHardStop(Clock::duration grace) {
    s_hardStopGrace.store(grace.count());
}

void PromptExit::Begin(Clock::duration budget, int exitStatus) {
    auto never = Clock::time_point::max().time_since_epoch().count();
    if (!s_deadline.compare_exchange_strong(never,
                                            (Clock::now() + budget).time_since_epoch().count())) {
        return;
    }
    const Clock::rep grace = s_hardStopGrace.load();
    if (grace < 0)
        return;
    // With a budget of 2 s and a grace of 3 s, the thread wakes about 5 s after Begin.
    std::thread([exitStatus, stop = Deadline() + Clock::duration(grace)] {
        std::this_thread::sleep_until(stop);
        // _Exit runs no atexit handlers or static destructors and need not flush stdio, so the
        // flush comes first.
        std::fflush(nullptr);
        std::_Exit(exitStatus);
    }).detach();
}

PromptExit::Clock::time_point PromptExit::Deadline() {
    return Clock::time_point(Clock::duration(s_deadline.load()));
}

void PromptExit::NoteAbandoned() {
    s_abandoned.store(true);
}

bool PromptExit::AnyAbandoned() {
    return s_abandoned.load();
}

void PromptExit::Reset() {
    s_deadline.store(Clock::time_point::max().time_since_epoch().count());
    s_abandoned.store(false);
    s_hardStopGrace.store(-1);
}

}  // namespace engine

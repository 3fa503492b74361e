/*
 * Runs a callback after a wait, as a coroutine on the host; its by-value parameters live on across
 * the wait.
 */
#include "core/DoWithDelay.h"

namespace {
engine::Task Delay(float seconds, std::function<void()> action) {
    co_await engine::Seconds{seconds};
    if (action)
        action();
}
}  // namespace

engine::TaskHandle DoWithDelay(engine::Component& host, float seconds,
                               std::function<void()> action) {
    return host.StartTask(Delay(seconds, std::move(action)));
}

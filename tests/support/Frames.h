#pragma once

// Frame loops for tests whose work crosses threads (web requests, the game plugin's answer). They
// wait in real time, with a deadline that only ends a test that is already failing: an outcome
// is never concluded from the clock.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/engine/ExternalWork.h"

namespace testsupport {

inline constexpr double kWaitSeconds = 10;

// Runs `frame` until `done` holds; false if `seconds` of real time pass first.
inline bool RunFramesUntil(const std::function<void()>& frame, const std::function<bool()>& done,
                           double seconds = kWaitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool RunFramesUntil(engine::Engine& engine, const std::function<bool()>& done,
                           double seconds = kWaitSeconds) {
    return RunFramesUntil([&engine] { engine.RunFrame(); }, done, seconds);
}

// One frame, once the work on other threads of the frames before it has ended, so threads never
// change what a frame sees. False, with no frame run, if that work outlasts `seconds` of real time.
[[nodiscard]] inline bool RunSettledFrame(engine::Engine& engine, double seconds = kWaitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (engine::ExternalWork::Pending() > 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    engine.RunFrame();
    return true;
}

// `count` settled frames; false once one of them could not run, and the rest are not run.
[[nodiscard]] inline bool RunSettledFrames(engine::Engine& engine, int count,
                                           double seconds = kWaitSeconds) {
    for (int i = 0; i < count; ++i) {
        if (!RunSettledFrame(engine, seconds))
            return false;
    }
    return true;
}

// Runs frames until no work is left on other threads and `frames` frames in a row have run with
// none: everything that work brought has then reached the main thread, and work a frame started
// in that time, at once or after a wait in game time (a second at the fixtures' 0.02 s step),
// would have shown as pending and been waited for. False if the work is not over within
// `seconds`.
inline bool RunFramesUntilIdle(const std::function<void()>& frame, int frames = 50,
                               double seconds = kWaitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int quiet = 0;
    while (quiet < frames) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (engine::ExternalWork::Pending() > 0) {
            quiet = 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        frame();
        quiet = engine::ExternalWork::Pending() == 0 ? quiet + 1 : 0;
    }
    return true;
}

inline bool RunFramesUntilIdle(engine::Engine& engine, int frames = 50,
                               double seconds = kWaitSeconds) {
    return RunFramesUntilIdle([&engine] { engine.RunFrame(); }, frames, seconds);
}

}  // namespace testsupport

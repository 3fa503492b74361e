#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Scene.h"

namespace engine {

// The frame loop's fixed order: input, start steps, per-frame steps, frame tasks, the main-thread
// queue, layout and mesh passes, render, end-of-frame destruction. Subsystems outside the scene
// (input, layout, rendering) hook into their phase.
enum class FramePhase { Input, Layout, Render };

// Owns the scene and the clock, and runs frames. One engine is current at a time.
class Engine {
public:
    explicit Engine(std::unique_ptr<Clock> clock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();
    // Counts engines created in this process, so per-run statics can tell runs apart.
    static std::uint64_t Generation();

    Scene& GetScene() { return m_scene; }
    Clock& GetClock() { return *m_clock; }

    void RunFrame();
    // Runs frames until Quit is asked or `maxFrames` have run (0: no limit). A fixed-step loop
    // keeps pace with real time while work is pending on another thread.
    void RunUntilQuit(std::uint64_t maxFrames = 0);
    // Runs frames of the fixed clock until `seconds` of game time have passed.
    void RunFor(double seconds);

    // A real-time loop starts a frame at most this often and sleeps in between, so a window runs
    // at the display's rate without spinning (0: as fast as it can). Fixed-step loops ignore it:
    // their game time doesn't depend on the wall clock.
    void SetFrameInterval(double seconds) { m_frameInterval = seconds; }
    double FrameInterval() const { return m_frameInterval; }

    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int token);

    double Time() const { return m_time; }
    float DeltaTime() const { return m_deltaTime; }
    std::uint64_t FrameCount() const { return m_frame; }

private:
    struct Hook {
        int token;
        FramePhase phase;
        std::function<void()> run;
    };
    void RunHooks(FramePhase phase);
    void KeepPace();
    void WaitForFrameStart();

    std::unique_ptr<Clock> m_clock;
    Scene m_scene;
    std::vector<Hook> m_hooks;
    int m_nextHook = 1;
    double m_time = 0;
    float m_deltaTime = 0;
    std::uint64_t m_frame = 0;
    bool m_pacing = false;
    double m_paceGameStart = 0;
    double m_paceRealStart = 0;
    double m_frameInterval = 0;
    double m_nextFrameStart = 0;
};

// Scaled game time of the current engine.
class Time {
public:
    static double Now();
    static float DeltaTime();
    static std::uint64_t FrameCount();
};

}  // namespace engine

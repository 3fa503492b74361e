/*
 * Runs the frame loop: RunFrame advances the clock, then takes the scene, the hooks and the
 * main-thread queue through one frame in a fixed order. RunUntilQuit and RunFor repeat it and stop
 * early on a quit request. Between frames, KeepPace acts on fixed-step clocks and
 * WaitForFrameStart on real-time ones. The constructor makes the engine current, and Time reads
 * its values from there.
 */
#include "platform/engine/Engine.h"

#include <cassert>
#include <chrono>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/MainThreadQueue.h"

namespace engine {

namespace {
Engine* s_current = nullptr;
std::uint64_t s_generation = 0;

double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)) {
    assert(!s_current && "Engine: only one engine can be current at a time");
    s_current = this;
    ++s_generation;
    // Queue and quit flags outlive an engine, so both are cleared; a leftover quit request would
    // end the new loop before its first frame.
    MainThreadQueue::Clear();
    Application::ResetQuit();
}

Engine::~Engine() {
    // Cleared while s_current is still set, so code run by the teardown can reach
    // Engine::Current(). The queue is emptied afterwards, which also drops calls posted meanwhile.
    m_scene.Clear();
    MainThreadQueue::Clear();
    s_current = nullptr;
}

Engine& Engine::Current() {
    assert(s_current && "Engine::Current: no engine has been created");
    return *s_current;
}

bool Engine::HasCurrent() {
    return s_current != nullptr;
}

std::uint64_t Engine::Generation() {
    return s_generation;
}

void Engine::RunFrame() {
    double delta = m_clock->Tick();
    m_deltaTime = static_cast<float>(delta);
    // Adds the double, not the rounded float above, so the float's error doesn't build up in game
    // time.
    m_time += delta;
    ++m_frame;
    m_scene.BeginFrame(m_time, m_frame);
    RunHooks(FramePhase::Input);
    m_scene.RunStartSteps();
    m_scene.RunUpdateSteps();
    m_scene.RunTasks();
    // Drained before the Layout hooks, so what the queued calls change can be laid out and drawn
    // in this same frame.
    MainThreadQueue::Drain();
    RunHooks(FramePhase::Layout);
    RunHooks(FramePhase::Render);
    m_scene.ProcessDestroyed();
}

void Engine::KeepPace() {
    if (!m_clock->IsFixedStep())
        return;
    if (ExternalWork::Pending() == 0) {
        m_pacing = false;
        return;
    }
    // The first call with work pending just marks both start times, so game time that ran ahead
    // earlier isn't slept off.
    if (!m_pacing) {
        m_pacing = true;
        m_paceGameStart = m_time;
        m_paceRealStart = RealSeconds();
        return;
    }
    // With 0.5 s of game time and 0.2 s of real time since the marks, this sleeps 0.3 s. When real
    // time leads, there is no wait.
    double ahead = (m_time - m_paceGameStart) - (RealSeconds() - m_paceRealStart);
    if (ahead > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
}

void Engine::WaitForFrameStart() {
    if (m_frameInterval <= 0 || m_clock->IsFixedStep())
        return;
    double now = RealSeconds();
    if (m_nextFrameStart > now) {
        std::this_thread::sleep_for(std::chrono::duration<double>(m_nextFrameStart - now));
        now = RealSeconds();
    }
    // Frames keep their cadence; one that comes too late (a long frame, a blocking present)
    // starts a new cadence instead of rushing to catch up.
    m_nextFrameStart = now - m_nextFrameStart < m_frameInterval ? m_nextFrameStart + m_frameInterval
                                                                : now + m_frameInterval;
}

void Engine::RunUntilQuit(std::uint64_t maxFrames) {
    std::uint64_t frames = 0;
    while (!Application::IsQuitRequested() && (maxFrames == 0 || frames < maxFrames)) {
        KeepPace();
        WaitForFrameStart();
        // A signal may ask to quit during the sleeps above; without this second check one more
        // frame would run.
        if (Application::IsQuitRequested())
            break;
        RunFrame();
        ++frames;
    }
}

void Engine::RunFor(double seconds) {
    // The slack absorbs rounding: from 0, ten steps of 0.1 add up to just under 1.0, and
    // RunFor(1.0) would otherwise run an eleventh frame.
    double end = m_time + seconds - 1e-9;
    while (m_time < end && !Application::IsQuitRequested()) {
        KeepPace();
        RunFrame();
    }
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    int token = m_nextHook++;
    m_hooks.push_back({token, phase, std::move(hook)});
    return token;
}

void Engine::RemoveFrameHook(int token) {
    std::erase_if(m_hooks, [token](const Hook& h) { return h.token == token; });
}

void Engine::RunHooks(FramePhase phase) {
    for (size_t i = 0; i < m_hooks.size(); ++i) {
        if (m_hooks[i].phase == phase)
            m_hooks[i].run();
    }
}

double Time::Now() {
    return Engine::Current().Time();
}
float Time::DeltaTime() {
    return Engine::Current().DeltaTime();
}
std::uint64_t Time::FrameCount() {
    return Engine::Current().FrameCount();
}

}  // namespace engine

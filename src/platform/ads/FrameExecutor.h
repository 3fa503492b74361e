#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ads {

// Runs a function once a frame on whichever engine is current, right after the main-thread queue
// (at the start of the layout phase): work done there sees the frame's own time, so a wait it
// starts lasts exactly as long as asked. It attaches lazily, so an SDK made before the engine (or
// living across several, as in tests) follows each new engine. Main thread only.
class FrameHook {
public:
    explicit FrameHook(std::function<void()> pass) : m_pass(std::move(pass)) {}
    ~FrameHook() { Detach(); }
    FrameHook(const FrameHook&) = delete;
    FrameHook& operator=(const FrameHook&) = delete;

    // True when it was attached to this engine now (not before): the SDK may reset per-run state.
    bool EnsureAttached();
    void Detach();

private:
    std::function<void()> m_pass;
    int m_token = 0;
    std::uint64_t m_generation = 0;
};

// An SDK's main-thread executor: actions queued from any thread run on the main thread, in
// order, in the executor's next per-frame pass.
class FrameExecutor {
public:
    FrameExecutor() = default;
    FrameExecutor(const FrameExecutor&) = delete;
    FrameExecutor& operator=(const FrameExecutor&) = delete;

    void Post(std::function<void()> action);
    // Runs what was queued before the call; actions queued meanwhile wait for the next pass.
    void RunPending();
    void Clear();
    bool IsEmpty() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
};

// The thread an SDK was made on is the app's main thread; the engine lives there.
class MainThread {
public:
    MainThread() : m_id(std::this_thread::get_id()) {}
    bool IsCurrent() const { return std::this_thread::get_id() == m_id; }

private:
    std::thread::id m_id;
};

}  // namespace ads

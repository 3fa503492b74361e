#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// What a frame task can wait for. Waits are checked once per frame, in the task pass.
struct Seconds {
    float value;  // scaled game time
};
struct NextFrame {};
struct Until {
    std::function<bool()> ready;  // polled on the main thread, once a frame
};

class TaskScheduler;

// A frame task: a coroutine that the frame loop resumes on the main thread when its wait is over.
// A Task does nothing until it is started on a component (Component::StartTask), which runs it up
// to its first wait inside the call. It ends, and its locals are destroyed, when it returns, when
// it is stopped, or when its host is deactivated or destroyed.
class [[nodiscard]] Task {
public:
    struct promise_type;
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, Time, Frame, Condition };

    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        float waitSeconds = 0;
        bool waitPrepared = false;      // the scheduler turns the wait into a deadline
        double resumeAt = 0;            // scaled time, for WaitKind::Time
        std::uint64_t resumeFrame = 0;  // for WaitKind::Frame
        std::function<bool()> condition;

        Task get_return_object() { return Task(CoroutineHandle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // Frame tasks must not throw: an escaping exception is a programming error.
        void unhandled_exception();

        std::suspend_always await_transform(Seconds wait);
        std::suspend_always await_transform(NextFrame wait);
        std::suspend_always await_transform(Until wait);
    };

    Task() = default;
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool IsValid() const { return static_cast<bool>(m_handle); }

private:
    friend class TaskScheduler;
    explicit Task(CoroutineHandle handle) : m_handle(handle) {}
    CoroutineHandle Release() { return std::exchange(m_handle, {}); }

    CoroutineHandle m_handle;
};

// Names a started task, so it can be stopped. Stays valid (and answers false) after the task ends.
class TaskHandle {
public:
    TaskHandle() = default;
    bool IsRunning() const;
    void Stop();
    explicit operator bool() const { return IsRunning(); }

private:
    friend class TaskScheduler;
    TaskHandle(std::weak_ptr<TaskScheduler> scheduler, std::uint64_t id)
        : m_scheduler(std::move(scheduler)), m_id(id) {}

    std::weak_ptr<TaskScheduler> m_scheduler;
    std::uint64_t m_id = 0;
};

}  // namespace engine

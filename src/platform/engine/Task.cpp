/*
 * Connects frame-task coroutines to their scheduler. A co_await records in the promise what is
 * waited for and then suspends, even for a zero wait. Task owns the coroutine frame, while
 * TaskHandle knows just an id and a weak scheduler pointer.
 */
#include "platform/engine/Task.h"

#include <cstdio>
#include <exception>

#include "platform/engine/Log.h"
#include "platform/engine/TaskScheduler.h"

namespace engine {

void Task::promise_type::unhandled_exception() {
    try {
        // Rethrowing the current exception is how its type and message are recovered for the log
        // before the process terminates.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A frame task threw: ") + e.what());
    } catch (...) {
        Log::Error("A frame task threw an unknown exception");
    }
    std::terminate();
}

std::suspend_always Task::promise_type::await_transform(Seconds wait) {
    waitKind = WaitKind::Time;
    waitSeconds = wait.value;
    waitPrepared = false;
    return {};
}

std::suspend_always Task::promise_type::await_transform(NextFrame) {
    waitKind = WaitKind::Frame;
    waitPrepared = false;
    return {};
}

std::suspend_always Task::promise_type::await_transform(Until wait) {
    waitKind = WaitKind::Condition;
    // Moved into the promise because the parameter is gone once this call returns, while the
    // condition is needed during the suspension.
    condition = std::move(wait.ready);
    waitPrepared = true;
    return {};
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (m_handle)
            m_handle.destroy();
        // Leaves the source empty, so the frame is destroyed once.
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Task::~Task() {
    if (m_handle)
        m_handle.destroy();
}

bool TaskHandle::IsRunning() const {
    // A failed lock means the scheduler is gone, which counts as not running; a successful one
    // keeps it alive during the call.
    auto scheduler = m_scheduler.lock();
    return scheduler && scheduler->IsRunning(m_id);
}

void TaskHandle::Stop() {
    if (auto scheduler = m_scheduler.lock())
        scheduler->Stop(m_id);
}

}  // namespace engine

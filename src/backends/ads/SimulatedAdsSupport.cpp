/*
 * Supplies the simulated networks with a thread for raising events and with timers that run on
 * game time. EventThread runs its jobs one at a time in the order posted; its worker and both
 * waits share one condition variable, so changes notify all of them. GameTimers takes no lock and
 * runs its work on the thread that calls RunDue.
 */
#include "backends/ads/SimulatedAdsSupport.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace simads {

namespace {
// Absorbs the rounding of summed frame steps, as the frame tasks' waits do.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

EventThread::EventThread() : m_thread([this] { Run(); }) {}

// Jobs still queued run before the join returns, as Run leaves only on an empty queue.
EventThread::~EventThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void EventThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void EventThread::WaitTaken() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty(); });
}

void EventThread::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void EventThread::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;  // stopping, and nothing is left to run
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set under the lock that took the job, so WaitIdle can't mistake a job just taken for an
        // idle thread.
        m_busy = true;
        lock.unlock();
        m_changed.notify_all();
        job();
        // Releases what the job captured outside the lock and before WaitIdle can return.
        job = nullptr;
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

void GameTimers::At(double time, std::function<void()> work) {
    m_entries.push_back({time, m_nextOrder++, std::move(work)});
}

void GameTimers::RunDue(double now) {
    for (;;) {
        auto due = std::min_element(
            m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                return a.time != b.time ? a.time < b.time : a.order < b.order;
            });
        // With the tolerance, work set for 1.0 runs at 0.9999995 instead of a frame later.
        if (due == m_entries.end() || due->time > now + kTimeEpsilon)
            return;
        // Moved out and erased first, because the work may add timers and so invalidate `due`.
        std::function<void()> work = std::move(due->work);
        m_entries.erase(due);
        if (work)
            work();
    }
}

double GameTime() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().Time() : 0;
}

}  // namespace simads

#include "backends/desktop/WorkerThread.h"

#include <utility>

namespace desktop {

WorkerThread::WorkerThread() : m_thread([this] { Run(); }) {
    m_id = m_thread.get_id();
}

WorkerThread::~WorkerThread() {
    Shutdown();
}

bool WorkerThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
    return true;
}

void WorkerThread::Shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_changed.notify_all();
    if (!m_thread.joinable())
        return;
    // A job that drops the last owner of this thread must not wait for itself.
    if (std::this_thread::get_id() == m_id) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

bool WorkerThread::WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_jobs.empty() && !m_running; });
}

void WorkerThread::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            break;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        job();
        // Destroyed before the thread reports idle, so whatever the job held is given back.
        job = nullptr;
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

}  // namespace desktop

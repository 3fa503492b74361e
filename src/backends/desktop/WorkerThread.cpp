/*
 * Runs posted jobs one at a time on a thread of its own, with the queue, the flags and one
 * condition variable in a shared State. Post queues a job and wakes the loop in Run, which runs it
 * unlocked and then reports idle. Shutdown sets stopping, empties the queue and waits for ended,
 * which Run sets under the lock as it leaves.
 */
#include "backends/desktop/WorkerThread.h"

#include <utility>

#include "platform/engine/PromptExit.h"

namespace desktop {

WorkerThread::WorkerThread()
    : m_state(std::make_shared<State>()), m_thread([state = m_state] { Run(*state); }) {
    // Kept apart because m_thread forgets its id once it is joined or detached.
    m_id = m_thread.get_id();
}

WorkerThread::~WorkerThread() {
    Shutdown();
}

bool WorkerThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->jobs.push_back(std::move(job));
    }
    m_state->changed.notify_all();
    return true;
}

void WorkerThread::Shutdown() {
    // Declared outside the locked block, so the dropped jobs are destroyed after the mutex is
    // free; a destructor among them may then call Post without locking it twice.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->jobs);
    }
    m_state->changed.notify_all();
    if (!m_thread.joinable())
        return;
    // A job that drops the last owner of this thread must not wait for itself.
    if (std::this_thread::get_id() == m_id) {
        // The thread's lambda holds its own pointer to State, so Run can still finish after this
        // object is gone.
        m_thread.detach();
        return;
    }
    engine::PromptExit::JoinUntilDeadline(m_thread, m_state->mutex, m_state->changed,
                                          [this] { return m_state->ended; });
}

bool WorkerThread::WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, limit,
                                     [this] { return m_state->jobs.empty() && !m_state->running; });
}

void WorkerThread::Run(State& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.changed.wait(lock, [&state] { return state.stopping || !state.jobs.empty(); });
        if (state.stopping)
            break;
        std::function<void()> job = std::move(state.jobs.front());
        state.jobs.pop_front();
        state.running = true;
        // Unlocked, so the job itself may call Post or Shutdown.
        lock.unlock();
        job();
        // Destroyed before the thread reports idle, so whatever the job held is given back.
        job = nullptr;
        lock.lock();
        state.running = false;
        state.changed.notify_all();
    }
    state.ended = true;
    state.changed.notify_all();
}

}  // namespace desktop

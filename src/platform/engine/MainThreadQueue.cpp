/*
 * Collects callables from any thread under one mutex and runs them in posting order on the thread
 * that calls Drain.
 */
#include "platform/engine/MainThreadQueue.h"

namespace engine {

std::mutex MainThreadQueue::s_mutex;
std::vector<std::function<void()>> MainThreadQueue::s_work;

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(s_mutex);
    s_work.push_back(std::move(work));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(s_mutex);
        // Swapped out so the work runs unlocked; a callable that posts more would otherwise
        // deadlock on the mutex.
        batch.swap(s_work);
    }
    for (auto& work : batch) {
        if (work)
            work();
    }
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(s_mutex);
    s_work.clear();
}

bool MainThreadQueue::IsEmpty() {
    std::lock_guard lock(s_mutex);
    return s_work.empty();
}

}  // namespace engine

#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace desktop {

// One thread of the stand-in side that runs posted jobs in order, as the plugin's own thread
// does on the phone.
class WorkerThread {
public:
    WorkerThread();
    // Shuts down.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False after Shutdown: the job is dropped.
    bool Post(std::function<void()> job);
    // Lets the running job finish, drops the waiting ones and joins. Idempotent.
    void Shutdown();
    // True once nothing is queued or running, false if `limit` passes first.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    std::thread::id Id() const { return m_id; }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_id;
};

}  // namespace desktop

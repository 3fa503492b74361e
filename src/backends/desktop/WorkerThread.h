#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
    // Lets the running job finish, drops the waiting ones and joins. Idempotent. Once the app is
    // exiting (PromptExit), a job still running at its deadline is left to the process's end.
    void Shutdown();
    // True once nothing is queued or running, false if `limit` passes first.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    std::thread::id Id() const { return m_id; }

private:
    // Shared with the thread, so a thread left running never outlives what it uses.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        bool running = false;
        bool stopping = false;
        bool ended = false;
    };
    static void Run(State& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::thread::id m_id;
};

}  // namespace desktop

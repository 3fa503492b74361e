#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace simads {

// A thread that runs jobs in the order they were posted, so an SDK can raise its events on a
// thread of its own. The destructor runs what is queued, then joins.
class EventThread {
public:
    EventThread();
    ~EventThread();
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    void Post(std::function<void()> job);
    // Blocks until the thread has taken every job posted so far (the last may still be running).
    void WaitTaken();
    // Blocks until every job posted so far has run. Not from the thread itself.
    void WaitIdle();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Work due at a moment of game time, run by the owner's per-frame pass. Main thread only.
class GameTimers {
public:
    void At(double time, std::function<void()> work);
    // Runs, in order of their times (ties in order of scheduling), the works due by `now`,
    // including those they schedule for no later than `now`.
    void RunDue(double now);
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    struct Entry {
        double time;
        std::uint64_t order;
        std::function<void()> work;
    };
    std::vector<Entry> m_entries;
    std::uint64_t m_nextOrder = 0;
};

// The current engine's game time, or 0 when there is none.
double GameTime();

}  // namespace simads

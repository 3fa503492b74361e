#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {

// Once the app has decided to end, nothing may hold the process up for long. Threads that are
// still busy at shutdown (a web request stuck in a name lookup, a game import halfway through)
// wait for their work only until the deadline; after it they are left behind, and the program
// ends without the usual teardown, which could race with them.
class PromptExit {
public:
    using Clock = std::chrono::steady_clock;

    // For the program alone (never a test process): once the countdown runs, teardown that
    // outlasts the deadline by `grace` (a GL driver, a sound thread) ends the process with the
    // status Begin was given, the log and standard streams flushed.
    static void ArmHardStop(Clock::duration grace);
    // Starts the countdown; the first call counts.
    static void Begin(Clock::duration budget, int exitStatus = 0);
    // When waiting for a busy thread must stop: never, until Begin.
    static Clock::time_point Deadline();
    // Waits for `done` until the deadline; false if it passed first.
    template <class Predicate>
    static bool WaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                        Predicate done) {
        const Clock::time_point deadline = Deadline();
        // A wait until time_point::max() overflows inside the library: wait plainly instead.
        if (deadline == Clock::time_point::max()) {
            changed.wait(lock, done);
            return true;
        }
        return changed.wait_until(lock, deadline, done);
    }
    // Waits for `ended` (guarded by `mutex`, signalled through `changed`) until the deadline, then
    // joins the thread. One still busy then is detached and noted, so it must own what it uses.
    template <class Predicate>
    static void JoinUntilDeadline(std::thread& thread, std::mutex& mutex,
                                  std::condition_variable& changed, Predicate ended) {
        std::unique_lock lock(mutex);
        const bool done = WaitFor(changed, lock, ended);
        lock.unlock();
        if (done) {
            thread.join();
            return;
        }
        thread.detach();
        NoteAbandoned();
    }
    // A shutdown that left a thread running says so here.
    static void NoteAbandoned();
    static bool AnyAbandoned();
    // For tests: back to no deadline and nothing abandoned.
    static void Reset();
};

}  // namespace engine

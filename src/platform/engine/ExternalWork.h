#pragma once

#include <atomic>

namespace engine {

// Counts work in flight on other threads (a web request, the game plugin's answer). A fixed-step
// frame loop keeps pace with real time while any is pending, so that a server's delay means the
// same in game time as in real time; otherwise it runs as fast as it can.
class ExternalWork {
public:
    static int Pending() { return s_pending.load(std::memory_order_acquire); }

    // Holds one unit of pending work for its lifetime.
    class Scope {
    public:
        Scope() { s_pending.fetch_add(1, std::memory_order_acq_rel); }
        ~Scope() { s_pending.fetch_sub(1, std::memory_order_acq_rel); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static inline std::atomic<int> s_pending{0};
};

}  // namespace engine

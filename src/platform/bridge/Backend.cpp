#include "platform/bridge/Backend.h"

#include <mutex>
#include <utility>

namespace bridge {

namespace {
std::mutex g_mutex;
std::shared_ptr<Backend> g_backend;
}  // namespace

void SetBackend(std::shared_ptr<Backend> backend) {
    std::shared_ptr<Backend> previous;
    {
        std::lock_guard lock(g_mutex);
        previous = std::exchange(g_backend, std::move(backend));
    }
    // Dropped outside the lock: a backend's destructor may release references of its own.
}

std::shared_ptr<Backend> GetBackend() {
    std::lock_guard lock(g_mutex);
    return g_backend;
}

}  // namespace bridge

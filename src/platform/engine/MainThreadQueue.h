#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work posted from other threads, run on the main thread in the frame's queue pass. This is the
// only way another thread's news reaches app code.
class MainThreadQueue {
public:
    static void Post(std::function<void()> work);
    // Runs what was posted before the call; work posted meanwhile waits for the next drain.
    static void Drain();
    static void Clear();
    static bool IsEmpty();

private:
    static std::mutex s_mutex;
    static std::vector<std::function<void()>> s_work;
};

}  // namespace engine

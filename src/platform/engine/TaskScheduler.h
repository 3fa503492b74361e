#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Task.h"

namespace engine {

class Component;

// Runs the frame tasks of one scene. Owned by the Scene through a shared pointer so that task
// handles can tell when it is gone.
class TaskScheduler : public std::enable_shared_from_this<TaskScheduler> {
public:
    ~TaskScheduler();

    TaskHandle Start(Component& host, Task task, double now, std::uint64_t frame);
    // Resumes every task whose wait is over. Tasks started during the pass wait at least until
    // the next pass.
    void RunDue(double now, std::uint64_t frame);

    bool IsRunning(std::uint64_t id) const;
    void Stop(std::uint64_t id);
    void StopAllOf(const Component& host);
    void StopAll();
    size_t Count() const;

private:
    struct Entry {
        std::uint64_t id;
        const Component* host;
        Task::CoroutineHandle coroutine;
        bool running = false;        // inside resume(): it must not be destroyed there
        bool stopRequested = false;  // destroy as soon as it is no longer running
    };

    void Resume(size_t index, double now, std::uint64_t frame);
    void Prepare(Task::CoroutineHandle coroutine, double now, std::uint64_t frame);
    Entry* Find(std::uint64_t id);
    const Entry* Find(std::uint64_t id) const;
    void Compact();

    std::vector<Entry> m_entries;
    std::uint64_t m_nextId = 1;
    int m_passDepth = 0;
    bool m_needsCompact = false;
    double m_now = 0;
    std::uint64_t m_frame = 0;
};

}  // namespace engine

#include "platform/engine/TaskScheduler.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
// Absorbs the rounding of summed frame steps, so a 0.1 s wait on a 0.02 s step takes 5 frames.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

TaskScheduler::~TaskScheduler() {
    StopAll();
}

TaskHandle TaskScheduler::Start(Component& host, Task task, double now, std::uint64_t frame) {
    Task::CoroutineHandle coroutine = task.Release();
    if (!coroutine)
        return {};
    std::uint64_t id = m_nextId++;
    m_entries.push_back({id, &host, coroutine});
    m_now = now;
    m_frame = frame;
    Resume(m_entries.size() - 1, now, frame);
    return TaskHandle(weak_from_this(), id);
}

void TaskScheduler::Prepare(Task::CoroutineHandle coroutine, double now, std::uint64_t frame) {
    auto& promise = coroutine.promise();
    if (promise.waitPrepared)
        return;
    promise.waitPrepared = true;
    if (promise.waitKind == Task::WaitKind::Time) {
        promise.resumeAt = now + promise.waitSeconds;
    } else if (promise.waitKind == Task::WaitKind::Frame) {
        promise.resumeFrame = frame + 1;
    }
}

void TaskScheduler::Resume(size_t index, double now, std::uint64_t frame) {
    Task::CoroutineHandle coroutine = m_entries[index].coroutine;
    std::uint64_t id = m_entries[index].id;
    m_entries[index].running = true;
    ++m_passDepth;
    coroutine.resume();
    --m_passDepth;
    // The vector may have grown while the task ran; look the entry up again.
    Entry* entry = Find(id);
    entry->running = false;
    if (coroutine.done() || entry->stopRequested) {
        coroutine.destroy();
        entry->coroutine = {};
        m_needsCompact = true;
    } else {
        Prepare(coroutine, now, frame);
    }
    if (m_passDepth == 0 && m_needsCompact)
        Compact();
}

void TaskScheduler::RunDue(double now, std::uint64_t frame) {
    m_now = now;
    m_frame = frame;
    size_t count = m_entries.size();
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (!entry.coroutine || entry.stopRequested || entry.running)
            continue;
        auto& promise = entry.coroutine.promise();
        bool due = false;
        switch (promise.waitKind) {
            case Task::WaitKind::Time:
                due = now + kTimeEpsilon >= promise.resumeAt;
                break;
            case Task::WaitKind::Frame:
                due = frame >= promise.resumeFrame;
                break;
            case Task::WaitKind::Condition:
                due = !promise.condition || promise.condition();
                break;
            case Task::WaitKind::None:
                due = true;
                break;
        }
        if (due) {
            ++m_passDepth;  // keep indices stable for the rest of this pass
            Resume(i, now, frame);
            --m_passDepth;
        }
    }
    if (m_needsCompact)
        Compact();
}

// Entries are only appended, with growing ids, or removed, so they stay sorted by id: a search
// rather than a scan, since every resume looks its task up again.
TaskScheduler::Entry* TaskScheduler::Find(std::uint64_t id) {
    return const_cast<Entry*>(std::as_const(*this).Find(id));
}

const TaskScheduler::Entry* TaskScheduler::Find(std::uint64_t id) const {
    auto it =
        std::lower_bound(m_entries.begin(), m_entries.end(), id,
                         [](const Entry& entry, std::uint64_t value) { return entry.id < value; });
    return it != m_entries.end() && it->id == id ? &*it : nullptr;
}

bool TaskScheduler::IsRunning(std::uint64_t id) const {
    const Entry* entry = Find(id);
    return entry && entry->coroutine && !entry->stopRequested;
}

void TaskScheduler::Stop(std::uint64_t id) {
    Entry* entry = Find(id);
    if (!entry || !entry->coroutine)
        return;
    if (entry->running) {
        // A task stopping itself ends at its next wait: its frame can't be destroyed while it runs.
        entry->stopRequested = true;
        return;
    }
    entry->coroutine.destroy();
    entry->coroutine = {};
    m_needsCompact = true;
    if (m_passDepth == 0)
        Compact();
}

void TaskScheduler::StopAllOf(const Component& host) {
    std::vector<std::uint64_t> ids;
    for (auto& entry : m_entries) {
        if (entry.host == &host && entry.coroutine)
            ids.push_back(entry.id);
    }
    for (auto id : ids)
        Stop(id);
}

void TaskScheduler::StopAll() {
    std::vector<std::uint64_t> ids;
    for (auto& entry : m_entries) {
        if (entry.coroutine)
            ids.push_back(entry.id);
    }
    for (auto id : ids)
        Stop(id);
}

size_t TaskScheduler::Count() const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(),
                      [](const Entry& e) { return e.coroutine && !e.stopRequested; }));
}

void TaskScheduler::Compact() {
    std::erase_if(m_entries, [](const Entry& e) { return !e.coroutine; });
    m_needsCompact = false;
}

}  // namespace engine

/*
 * Connects queued work to the engine's frame: a hook registers its function for the layout phase
 * of the current engine, and an executor collects actions under a mutex until RunPending takes
 * them.
 */
#include "platform/ads/FrameExecutor.h"

#include "platform/engine/Engine.h"

namespace ads {

bool FrameHook::EnsureAttached() {
    if (!engine::Engine::HasCurrent())
        return false;
    std::uint64_t generation = engine::Engine::Generation();
    // A token counts only for the generation it came from: one taken at generation 3 is replaced
    // once the engine reports 4.
    if (m_token != 0 && m_generation == generation)
        return false;
    m_generation = generation;
    m_token =
        engine::Engine::Current().AddFrameHook(engine::FramePhase::Layout, [this] { m_pass(); });
    return true;
}

void FrameHook::Detach() {
    if (m_token != 0 && engine::Engine::HasCurrent() &&
        engine::Engine::Generation() == m_generation)
        engine::Engine::Current().RemoveFrameHook(m_token);
    m_token = 0;
}

void FrameExecutor::Post(std::function<void()> action) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(action));
}

void FrameExecutor::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // Taking the batch under the lock and running it outside lets an action call Post without
        // deadlocking.
        batch.swap(m_queue);
    }
    for (auto& action : batch) {
        if (action)
            action();
    }
}

void FrameExecutor::Clear() {
    // Declared before the lock, so the dropped actions and their captures are destroyed after the
    // mutex is released.
    std::vector<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    dropped.swap(m_queue);
}

bool FrameExecutor::IsEmpty() const {
    std::lock_guard lock(m_mutex);
    return m_queue.empty();
}

}  // namespace ads

#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"

namespace tween {

void Tween::Play(bool forward) {
    if (m_removed)
        return;
    m_forward = forward;
    m_elapsed = 0;
    m_finished = false;
    m_factor = forward ? 0.0f : 1.0f;
    Sample(m_factor);
    SetEnabled(true);
}

void Tween::JumpToEnd() {
    if (m_removed || m_finished)
        return;
    m_factor = m_forward ? 1.0f : 0.0f;
    Sample(m_factor);
    Finish();
}

Tween::Token Tween::SetOnFinished(std::function<void()> listener) {
    m_finishedEvent.Clear();
    return m_finishedEvent.Subscribe(std::move(listener));
}

void Tween::Remove() {
    if (m_removed)
        return;
    m_removed = true;
    SetEnabled(false);
    GetScene().Destroy(*this);
}

void Tween::OnUpdate() {
    if (m_removed || m_finished)
        return;
    m_elapsed += engine::Time::DeltaTime();
    // A hair of slack, so 0.1 s steps end a 0.5 s tween on the fifth step, not the sixth.
    double progress = duration > 0 ? m_elapsed / duration : 1.0;
    if (progress > 1.0 - 1e-6)
        progress = 1.0;
    float t = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    m_factor = m_forward ? t : 1.0f - t;
    Sample(m_factor);
    if (progress >= 1.0)
        Finish();
}

void Tween::Finish() {
    m_finished = true;
    SetEnabled(false);
    // Listeners may remove this tween or start another; the event copies its list first.
    m_finishedEvent.Invoke();
}

}  // namespace tween

#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"

namespace tween {

// A tween plays once, linearly, from its start value to its end value over `duration` seconds of
// scaled game time, advancing in its per-frame step. When it reaches the end it disables itself
// and raises its finished event once. Disabled before that, it stops where it is and raises
// nothing; a tween removed with Remove stops at once. Tweens live on the element they move, so a
// destroyed element takes its tweens with it.
class Tween : public engine::Component {
public:
    using Token = engine::Event<>::Token;

    float Duration() const { return duration; }
    void SetDuration(float seconds) { duration = seconds; }

    // Starts from the beginning: forward runs from `from` to `to`, backward from `to` to `from`.
    // Applies the first value at once and enables the tween.
    void Play(bool forward = true);
    // Applies the end value of the current direction at once and finishes.
    void JumpToEnd();

    // How far along the tween is, 0 at `from` and 1 at `to`.
    float Factor() const { return m_factor; }
    bool IsFinished() const { return m_finished; }

    Token AddOnFinished(std::function<void()> listener) {
        return m_finishedEvent.Subscribe(std::move(listener));
    }
    // Makes `listener` the only one.
    Token SetOnFinished(std::function<void()> listener);
    void RemoveOnFinished(Token token) { m_finishedEvent.Unsubscribe(token); }
    // Detaches every finished listener.
    void ClearOnFinished() { m_finishedEvent.Clear(); }

    // Stops the tween for good and destroys it at the end of the frame.
    void Remove();
    bool IsRemoved() const { return m_removed; }

    // The object's tween of type T that has not been removed, or null.
    template <class T>
    static T* Find(const engine::GameObject& object) {
        for (T* t : object.GetComponents<T>()) {
            if (!t->IsRemoved())
                return t;
        }
        return nullptr;
    }

    void Reflect(engine::FieldVisitor& v) override { v.Field("duration", duration); }

protected:
    // Applies the value at `factor` (0 at `from`, 1 at `to`).
    virtual void Sample(float factor) = 0;
    void OnUpdate() override;

private:
    void Finish();

    float duration = 1;
    double m_elapsed = 0;
    float m_factor = 0;
    bool m_forward = true;
    bool m_finished = false;
    bool m_removed = false;
    engine::Event<> m_finishedEvent;
};

}  // namespace tween

/*
 * Raises clicks and tints a graphic to match the button's state. The pointer handlers record two
 * flags, CurrentState derives the state from them and `interactable`, and ShowState turns that
 * state into a target tint. OnUpdate then moves the tint there frame by frame. Clicking does not
 * depend on the flags, so code can call Click directly.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(Button);

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled())
        return;
    onClick.Invoke();
    m_listeners.Invoke();
}

void Button::OnPointerClick(const PointerEventData& /*event*/) {
    Click();
}

void Button::OnPointerDown(const PointerEventData& /*event*/) {
    m_pointerDown = true;
    ShowState(false);
}

void Button::OnPointerUp(const PointerEventData& /*event*/) {
    m_pointerDown = false;
    ShowState(false);
}

void Button::OnPointerEnter(const PointerEventData& /*event*/) {
    m_pointerInside = true;
    ShowState(false);
}

void Button::OnPointerExit(const PointerEventData& /*event*/) {
    m_pointerInside = false;
    ShowState(false);
}

void Button::SetInteractable(bool value) {
    if (value == interactable)
        return;
    interactable = value;
    ShowState(false);
}

Button::State Button::CurrentState() const {
    // The order is the priority: a disabled button still records the pointer, so it can go
    // straight to Highlighted when made interactable again. A press held outside the button shows
    // Normal.
    if (!interactable)
        return State::Disabled;
    if (m_pointerDown && m_pointerInside)
        return State::Pressed;
    if (m_pointerInside)
        return State::Highlighted;
    return State::Normal;
}

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get())
        return g;
    return GetComponent<Graphic>();
}

Color Button::TintOf(State state) const {
    switch (state) {
        case State::Highlighted:
            return colors.highlightedColor;
        case State::Pressed:
            return colors.pressedColor;
        case State::Disabled:
            return colors.disabledColor;
        case State::Normal:
            break;
    }
    return colors.normalColor;
}

void Button::OnEnable() {
    ShowState(true);
}

void Button::OnDisable() {
    // Coming back, it starts afresh: no pointer is over a button that was away.
    m_pointerInside = m_pointerDown = false;
    ShowState(true);
}

void Button::ShowState(bool instant) {
    if (transition != Transition::ColorTint)
        return;
    const Color to = TintOf(CurrentState());
    if (instant || colors.fadeDuration <= 0) {
        m_fading = false;
        m_tint = m_fadeTo = to;
    } else if (to != m_fadeTo) {
        // The comparison is with the target, not the current tint, so a repeated event does not
        // restart a running fade. Starting from m_tint lets an interrupted fade change direction
        // without a jump.
        m_fadeFrom = m_tint;
        m_fadeTo = to;
        m_fadeElapsed = 0;
        m_fading = true;
    }
    if (Graphic* g = TargetGraphic())
        g->SetTint(m_tint);
}

void Button::OnUpdate() {
    if (!m_fading)
        return;
    m_fadeElapsed += engine::Time::DeltaTime();
    // ShowState starts a fade only when fadeDuration is above zero, which this division relies on.
    // With the defaults, 0.05 s into a fade from highlighted to pressed gives k = 0.5 and a red of
    // 0.92.
    const float k = std::clamp(m_fadeElapsed / colors.fadeDuration, 0.0f, 1.0f);
    m_tint = {Lerp(m_fadeFrom.r, m_fadeTo.r, k), Lerp(m_fadeFrom.g, m_fadeTo.g, k),
              Lerp(m_fadeFrom.b, m_fadeTo.b, k), Lerp(m_fadeFrom.a, m_fadeTo.a, k)};
    m_fading = k < 1;
    if (Graphic* g = TargetGraphic())
        g->SetTint(m_tint);
}

}  // namespace ui

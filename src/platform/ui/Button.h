#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"

namespace ui {

// How a button shows its state.
enum class Transition { None, ColorTint };
constexpr std::array<std::string_view, 2> EnumNames(Transition) {
    return {"none", "colorTint"};
}

// The tint of each state, multiplied into the target graphic's own colour, and how long a change
// of state cross-fades. Channels above 1 brighten.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{1.12f, 1.12f, 1.12f, 1};
    Color pressedColor{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    float fadeDuration = 0.1f;  // seconds

    void Reflect(engine::FieldVisitor& v) {
        v.Field("normalColor", normalColor);
        v.Field("highlightedColor", highlightedColor);
        v.Field("pressedColor", pressedColor);
        v.Field("disabledColor", disabledColor);
        v.Field("fadeDuration", fadeDuration);
    }
};

// A clickable control. A press and release on it (on any graphic of its object or beneath it that
// takes hits) clicks it. Its click raises the listeners bound in the scene file first, then those
// code added at run time. RemoveAllListeners removes only the latter.
//
// It shows its state by tinting its target graphic (by default the graphic on its own object):
// normal, highlighted while a mouse is over it, pressed while held down on it, and disabled while
// not interactable, cross-fading between them.
class Button : public engine::Component,
               public PointerClickHandler,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerEnterHandler,
               public PointerExitHandler {
    ENGINE_COMPONENT(Button)

public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    using Listener = std::function<void()>;

    engine::Event<>::Token AddListener(Listener listener) {
        return m_listeners.Subscribe(std::move(listener));
    }
    void RemoveListener(engine::Event<>::Token token) { m_listeners.Unsubscribe(token); }
    void RemoveAllListeners() { m_listeners.Clear(); }
    size_t ListenerCount() const { return m_listeners.Count(); }

    // Raises the click, as a press and release on the button would. Does nothing while the
    // button is not interactable or not active and enabled.
    void Click();
    void OnPointerClick(const PointerEventData& event) override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void OnPointerEnter(const PointerEventData& event) override;
    void OnPointerExit(const PointerEventData& event) override;

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value);
    const engine::PersistentCalls& PersistentListeners() const { return onClick; }

    State CurrentState() const;
    Graphic* TargetGraphic() const;
    const ColorBlock& Colors() const { return colors; }
    Transition GetTransition() const { return transition; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("interactable", interactable);
        v.Field("transition", transition);
        v.Field("targetGraphic", targetGraphic);
        v.Field("colors", colors);
        v.Field("onClick", onClick);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    Color TintOf(State state) const;
    // Starts the cross-fade to the current state's tint; `instant` skips it.
    void ShowState(bool instant);

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    engine::Handle<Graphic> targetGraphic;
    ColorBlock colors;
    engine::PersistentCalls onClick;
    engine::Event<> m_listeners;

    bool m_pointerInside = false;
    bool m_pointerDown = false;
    Color m_fadeFrom{1, 1, 1, 1};
    Color m_fadeTo{1, 1, 1, 1};
    Color m_tint{1, 1, 1, 1};
    float m_fadeElapsed = 0;
    bool m_fading = false;
};

}  // namespace ui

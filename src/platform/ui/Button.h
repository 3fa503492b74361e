#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/PointerEvents.h"

namespace ui {

// A clickable control. A press and release on it (on any graphic of its object or beneath it that
// takes hits) clicks it. Its click raises the listeners bound in the scene file first, then those
// code added at run time. RemoveAllListeners removes only the latter.
class Button : public engine::Component, public PointerClickHandler {
    ENGINE_COMPONENT(Button)

public:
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

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    const engine::PersistentCalls& PersistentListeners() const { return onClick; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("interactable", interactable);
        v.Field("onClick", onClick);
    }

private:
    bool interactable = true;
    engine::PersistentCalls onClick;
    engine::Event<> m_listeners;
};

}  // namespace ui

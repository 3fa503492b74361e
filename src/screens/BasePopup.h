#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

// Base of every closable screen: connects the close button to OnCloseEvent, which plays the click
// sound. Derived popups override OnCloseEvent to also ask the window manager to hide their screen,
// calling this one first.
class BasePopup : public engine::Component {
public:
    virtual void OnCloseEvent();

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("closeButton", closeButton);
        v.Operation("OnCloseEvent", [this] { OnCloseEvent(); });
    }

protected:
    // The creation and destruction hooks; derived popups may extend or replace them.
    void OnCreate() override;
    void OnDestroy() override;

    // Adds a click listener that runs `handler` on this popup while it lives. Virtual handlers
    // dispatch to the most derived override.
    template <class T>
    void Listen(const engine::Handle<ui::Button>& button, void (T::*handler)()) {
        if (!button)
            return;
        engine::Handle<T> self(static_cast<T*>(this));
        button->AddListener([self, handler] {
            if (T* popup = self.Get())
                (popup->*handler)();
        });
    }
    static void RemoveListeners(const engine::Handle<ui::Button>& button) {
        if (button)
            button->RemoveAllListeners();
    }

    engine::Handle<ui::Button> closeButton;
};

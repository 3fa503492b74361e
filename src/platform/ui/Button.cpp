#include "platform/ui/Button.h"

#include "platform/engine/ComponentRegistry.h"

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

}  // namespace ui

/*
 * Answers a back action by clicking the button on the same object, and returns false without
 * clicking when any of its checks fails.
 */
#include "platform/ui/BackButton.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/UiFrame.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(BackButton);

bool BackButton::OnBack() {
    Button* button = GetComponent<Button>();
    if (!button || !button->IsActiveAndEnabled() || !button->IsInteractable() ||
        UiFrameBuilder::EffectiveAlpha(GetGameObject()) <= 0)
        return false;
    // Starts at the object itself and climbs to the root; disabled groups do not count.
    for (const engine::GameObject* o = &GetGameObject(); o; o = o->Parent()) {
        for (auto* group : o->GetComponents<ScreenGroup>()) {
            if (group->IsEnabled() && !group->BlocksInput())
                return false;
        }
    }
    button->Click();
    return true;
}

}  // namespace ui

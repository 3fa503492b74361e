#include "platform/tween/AlphaTween.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/ScreenGroup.h"

namespace tween {

ENGINE_REGISTER_COMPONENT(AlphaTween);

void AlphaTween::Sample(float factor) {
    float alpha = ui::Lerp(from, to, factor);
    // Looked up at every step: the element's parts may change while it fades.
    if (auto* group = GetComponent<ui::ScreenGroup>()) {
        group->SetAlpha(alpha);
        return;
    }
    for (ui::Graphic* graphic : GetGameObject().GetComponents<ui::Graphic>())
        graphic->SetAlpha(alpha);
}

}  // namespace tween

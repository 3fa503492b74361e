/*
 * Blends the three axes separately with one shared factor, so the element travels in a straight
 * line.
 */
#include "platform/tween/PositionTween.h"

#include "platform/ui/Layout.h"

namespace tween {

ENGINE_REGISTER_COMPONENT(PositionTween);

void PositionTween::Sample(float factor) {
    ui::Vec3 p{ui::Lerp(from.x, to.x, factor), ui::Lerp(from.y, to.y, factor),
               ui::Lerp(from.z, to.z, factor)};
    ui::Layout::SetLocalPosition(GetGameObject(), p);
}

}  // namespace tween

#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Geometry.h"

namespace tween {

// Moves its element's local position (relative to the parent's pivot) from `from` to `to`.
class PositionTween : public Tween {
    ENGINE_COMPONENT(PositionTween)

public:
    ui::Vec3 from;
    ui::Vec3 to;

    // Adds a new tween to the object, ready to Play.
    static PositionTween& AddTo(engine::GameObject& object) {
        return *object.AddComponent<PositionTween>();
    }

protected:
    void Sample(float factor) override;
};

}  // namespace tween

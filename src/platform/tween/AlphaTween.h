#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "platform/tween/Tween.h"

namespace tween {

// Changes an alpha from `from` to `to`: its element's screen group's when the element has one,
// else that of every graphic on the element.
class AlphaTween : public Tween {
    ENGINE_COMPONENT(AlphaTween)

public:
    float from = 0;
    float to = 1;

    static AlphaTween& AddTo(engine::GameObject& object) {
        return *object.AddComponent<AlphaTween>();
    }

    void Reflect(engine::FieldVisitor& v) override {
        Tween::Reflect(v);
        v.Field("from", from);
        v.Field("to", to);
    }

protected:
    void Sample(float factor) override;
};

}  // namespace tween

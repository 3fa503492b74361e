#pragma once

#include "platform/engine/Changes.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace ui {

// The unit of visibility over a whole subtree: its alpha multiplies every graphic beneath it (and
// any group beneath it), and without input blocking nothing beneath it can be hit by the pointer.
// Alpha alone never changes what can be hit.
class ScreenGroup : public engine::Component {
    ENGINE_COMPONENT(ScreenGroup)

public:
    float Alpha() const { return alpha; }
    void SetAlpha(float value) {
        if (value != alpha)
            engine::Changes::Note();
        alpha = value;
    }
    bool BlocksInput() const { return blocksInput; }
    void SetBlocksInput(bool value) {
        if (value != blocksInput)
            engine::Changes::Note();
        blocksInput = value;
    }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("alpha", alpha);
        v.Field("blocksInput", blocksInput);
    }

private:
    float alpha = 1;
    bool blocksInput = true;
};

}  // namespace ui

#pragma once

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"

namespace engine {

// A scene object's layout rectangle, relative to its parent's: anchors as fractions of the parent
// rectangle, a position of the pivot relative to the anchors, and a size added to the anchors'
// span.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    void Reflect(FieldVisitor& v) {
        v.Field("anchorMin", anchorMin);
        v.Field("anchorMax", anchorMax);
        v.Field("anchoredPosition", anchoredPosition);
        v.Field("sizeDelta", sizeDelta);
        v.Field("pivot", pivot);
    }
};

}  // namespace engine

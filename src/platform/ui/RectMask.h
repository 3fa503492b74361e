#pragma once

#include "platform/engine/Component.h"

namespace ui {

// Clips everything beneath its object to the object's rectangle, for drawing and for hits; a
// scroll view's viewport carries one.
class RectMask : public engine::Component {
    ENGINE_COMPONENT(RectMask)
};

}  // namespace ui

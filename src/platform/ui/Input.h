#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

// The pointer as the input last saw it: the last touch or mouse position in screen pixels
// (origin lower-left) and whether it is down.
class Input {
public:
    static Vec2 MousePosition();
    static bool IsPointerDown();

    // Set by the event system as pointer events arrive.
    static void SetPointer(Vec2 position, bool down);
};

}  // namespace ui

#pragma once

#include "platform/engine/Component.h"

// Fits its element's anchors to the screen's safe area, once, when it is created; a later change
// of the safe area or the orientation is not followed. The element's position and size delta
// should be zero so that the anchors alone give its rectangle.
class SafeZoneFilter : public engine::Component {
    ENGINE_COMPONENT(SafeZoneFilter)

protected:
    void OnCreate() override;
};

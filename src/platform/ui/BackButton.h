#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/PointerEvents.h"

namespace ui {

// The back action clicks the button on this object, as a tap would, while a tap could reach it:
// active, interactable, seen and under screen groups that all take input. A full-screen ad's
// close button carries one, so back closes the ad and not the screen beneath it.
class BackButton : public engine::Component, public BackHandler {
    ENGINE_COMPONENT(BackButton)

public:
    bool OnBack() override;
};

}  // namespace ui

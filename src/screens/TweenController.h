#pragma once

#include "platform/engine/Component.h"

// Plays the screens' slides and fades.
class TweenController : public engine::Component {
    ENGINE_COMPONENT(TweenController)
};

#pragma once

#include "platform/engine/Component.h"

// Plays the click sound of every button action.
class SoundsManager : public engine::Component {
    ENGINE_COMPONENT(SoundsManager)

public:
    void PlayClick();
};

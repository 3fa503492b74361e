#pragma once

#include <functional>

#include "platform/engine/Component.h"

// Starts on `host` a frame task that waits `seconds` of scaled time, then runs `action` if set.
engine::TaskHandle DoWithDelay(engine::Component& host, float seconds,
                               std::function<void()> action);

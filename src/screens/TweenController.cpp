#include "screens/TweenController.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(TweenController);

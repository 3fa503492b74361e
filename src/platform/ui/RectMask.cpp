/*
 * Registers the mask component with the engine and holds no other code.
 */
#include "platform/ui/RectMask.h"

#include "platform/engine/ComponentRegistry.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(RectMask);

}  // namespace ui

/*
 * Adds the group component to the engine's registry; its logic is inline in the class.
 */
#include "platform/ui/ScreenGroup.h"

#include "platform/engine/ComponentRegistry.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(ScreenGroup);

}  // namespace ui

#include "platform/ui/Text.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(Text);

}  // namespace ui

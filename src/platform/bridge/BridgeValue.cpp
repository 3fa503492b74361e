/*
 * Names a value's kind for messages.
 */
#include "platform/bridge/BridgeValue.h"

namespace bridge {

std::string_view KindName(const Value& value) {
    // The cases follow the order of alternatives in Value, so reordering the variant means
    // changing them too.
    switch (value.index()) {
        case 1:
            return "bool";
        case 2:
            return "string";
        case 3:
            return std::get<ObjectRef>(value).id == 0 ? "null" : "object";
        default:
            return "null";
    }
}

}  // namespace bridge

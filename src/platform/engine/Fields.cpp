#include "platform/engine/Fields.h"

namespace engine {

void PersistentCalls::Invoke() const {
    auto calls = m_resolved;  // a call may rebind the event it came from
    for (auto& call : calls) {
        if (call)
            call();
    }
}

bool PersistentCalls::Targets(std::string_view component, std::string_view operation) const {
    for (auto& call : m_declared) {
        if (call.component == component && call.operation == operation)
            return true;
    }
    return false;
}

}  // namespace engine

/*
 * Tracks enabled cameras in one list shared by all of them, in the order they were enabled; Main
 * returns the first that calls itself main, or null.
 */
#include "platform/ui/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/engine/ComponentRegistry.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(Camera);

namespace {
std::vector<engine::Handle<Camera>>& Enabled() {
    static std::vector<engine::Handle<Camera>> cameras;
    return cameras;
}
}  // namespace

Camera* Camera::Main() {
    auto& cameras = Enabled();
    // Dead handles are dropped first, so the loop below dereferences only live cameras.
    std::erase_if(cameras, [](const engine::Handle<Camera>& h) { return !h.IsAlive(); });
    for (auto& handle : cameras) {
        if (handle->IsMain())
            return handle.Get();
    }
    return nullptr;
}

void Camera::OnEnable() {
    Enabled().emplace_back(this);
}

void Camera::OnDisable() {
    std::erase_if(Enabled(), [this](const engine::Handle<Camera>& h) { return h.Get() == this; });
}

}  // namespace ui

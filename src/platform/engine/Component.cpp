/*
 * Passes a component's enabling, task starts and removal on to the scene of its object, after
 * checking the component's own state. The object pointer is used unchecked, so the component must
 * be attached first.
 */
#include "platform/engine/Component.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

namespace engine {

Scene& Component::GetScene() const {
    return m_gameObject->GetScene();
}

bool Component::IsActiveAndEnabled() const {
    return m_enabled && !m_destroyed && m_gameObject->IsActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    // Set before the scene is told, so IsEnabled already gives the new value inside Activate or
    // Deactivate.
    m_enabled = enabled;
    Scene& scene = GetScene();
    if (enabled) {
        scene.Activate(*this);
    } else {
        scene.Deactivate(*this);
    }
}

TaskHandle Component::StartTask(Task task) {
    if (!task.IsValid())
        return {};
    if (m_destroyed || !m_gameObject->IsActiveInHierarchy()) {
        Log::Error("Frame task not started: its host '" + m_gameObject->Path() + "' is inactive");
        return {};
    }
    Scene& scene = GetScene();
    return scene.Tasks().Start(*this, std::move(task), scene.Now(), scene.Frame());
}

void Component::StopAllTasks() {
    GetScene().Tasks().StopAllOf(*this);
}

void Component::DestroyAsDuplicateOf(const Component& registered) {
    GameObject& own = GetGameObject();
    const GameObject& theirs = registered.GetGameObject();
    // If this one sits on A and the registered one on its child A/B, destroying A would take the
    // registered one too, so just this component goes.
    if (&own == &theirs || theirs.IsDescendantOf(own))
        GetScene().Destroy(*this);
    else
        GetScene().Destroy(own);
}

}  // namespace engine

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Changes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/RectTransform.h"

namespace engine {

class Scene;

// A node of the scene: a name, an active flag, a parent, children, a layout rectangle and
// components. Created and destroyed through its Scene.
class GameObject final : public Object {
public:
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Slash-separated names from the root, as scene files and scripts name objects.
    std::string Path() const;

    bool IsActiveSelf() const { return m_activeSelf; }
    bool IsActiveInHierarchy() const;
    // Runs the enable or disable steps of every component whose state changes, and stops the
    // frame tasks hosted on objects that become inactive.
    void SetActive(bool active);

    GameObject* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return m_children; }
    GameObject* FindChild(std::string_view name) const;
    // Moves the object under `parent` (null: to the scene's roots), keeping it in the same scene.
    void SetParent(GameObject* parent);
    bool IsDescendantOf(const GameObject& ancestor) const;

    // Taking the rectangle for writing counts as changing it (see Changes); reads go through the
    // const one.
    RectTransform& Rect() {
        Changes::Note();
        return m_rect;
    }
    const RectTransform& Rect() const { return m_rect; }

    Scene& GetScene() const { return *m_scene; }

    // Adds a component; its creation step (then its enable step) runs inside the call when the
    // object is active in the hierarchy.
    template <class T>
    T* AddComponent() {
        auto component = std::make_unique<T>();
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    // By registered type name; null for an unknown name.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components) {
            if (c->m_destroyed)
                continue;
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed)
                found.push_back(t);
        }
        return found;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& child : m_children) {
            if (auto* t = child->GetComponentInChildren<T>())
                return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // The mark that keeps an object across scene loads. Only root objects can carry it.
    void KeepAcrossSceneLoads();
    bool IsKeptAcrossSceneLoads() const { return m_keepAcrossLoads; }

    bool IsDestroyPending() const { return m_destroyPending; }

    // Internal: the scene loader sets the flag before any step may run.
    void SetActiveDuringLoad(bool active) { m_activeSelf = active; }
    // Internal: used by Scene. Public only so std::make_unique can reach it.
    explicit GameObject(Scene& scene, std::string name)
        : m_scene(&scene), m_name(std::move(name)) {}

private:
    friend class Scene;

    void AttachComponent(std::unique_ptr<Component> component);
    void CollectSubtree(std::vector<GameObject*>& out);
    void ApplyActivityChange(bool nowActive);

    Scene* m_scene;
    std::string m_name;
    bool m_activeSelf = true;
    bool m_keepAcrossLoads = false;
    bool m_destroyPending = false;
    GameObject* m_parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    RectTransform m_rect;
};

template <class T>
T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}

}  // namespace engine

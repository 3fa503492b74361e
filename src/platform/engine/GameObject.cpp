/*
 * Keeps the object tree and the activity of its components in step. An object is owned by its
 * parent's child list or, as a root, by the scene's root list, while m_parent is a plain back
 * pointer. SetActive and SetParent both compare the activity in the hierarchy before and after
 * their edit, and pass a real flip to ApplyActivityChange, which has the scene switch the
 * components of the whole subtree. AddComponent ends in AttachComponent, which stores the
 * component before telling the scene.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Scene.h"

namespace engine {

std::string GameObject::Path() const {
    if (!m_parent)
        return m_name;
    return m_parent->Path() + "/" + m_name;
}

bool GameObject::IsActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_parent) {
        if (!o->m_activeSelf)
            return false;
    }
    return true;
}

// Pre-order: an object comes before its descendants, so components are switched parent first in
// both directions.
void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (auto& child : m_children)
        child->CollectSubtree(out);
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active)
        return;
    Changes::Note();
    bool wasActive = IsActiveInHierarchy();
    m_activeSelf = active;
    // Under an inactive parent the result is false before and after, so only the flag changes and
    // no component step runs.
    if (wasActive != IsActiveInHierarchy())
        ApplyActivityChange(!wasActive);
}

void GameObject::ApplyActivityChange(bool nowActive) {
    std::vector<GameObject*> subtree;
    CollectSubtree(subtree);
    // Handles, because a step may destroy or move what comes after it.
    std::vector<Handle<Component>> affected;
    for (GameObject* o : subtree) {
        for (auto& c : o->m_components)
            affected.emplace_back(c.get());
    }
    for (auto& handle : affected) {
        Component* c = handle.Get();
        if (!c)
            continue;
        if (nowActive) {
            m_scene->Activate(*c);  // skips those still under an inactive object
        } else {
            m_scene->Deactivate(*c);
            m_scene->Tasks().StopAllOf(*c);
        }
    }
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (auto& child : m_children) {
        if (child->m_name == name)
            return child.get();
    }
    return nullptr;
}

bool GameObject::IsDescendantOf(const GameObject& ancestor) const {
    for (const GameObject* o = m_parent; o; o = o->m_parent) {
        if (o == &ancestor)
            return true;
    }
    return false;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == m_parent)
        return;
    // With a cycle, the parent walks in IsActiveInHierarchy and IsDescendantOf might never end.
    assert((!parent || (parent != this && !parent->IsDescendantOf(*this))) &&
           "SetParent: an object can't become its own descendant");
    Changes::Note();
    bool wasActive = IsActiveInHierarchy();
    // Ownership rests in this local between leaving the old list and joining the new one.
    std::unique_ptr<GameObject> self = m_scene->Detach(*this);
    m_parent = parent;
    if (parent) {
        parent->m_children.push_back(std::move(self));
    } else {
        m_scene->m_roots.push_back(std::move(self));
    }
    if (wasActive != IsActiveInHierarchy())
        ApplyActivityChange(!wasActive);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    auto component = ComponentRegistry::Create(typeName);
    if (!component)
        return nullptr;
    Component* raw = component.get();
    AttachComponent(std::move(component));
    return raw;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Changes::Note();
    component->m_gameObject = this;
    // Moving the unique_ptr leaves the component where it is on the heap, so the reference stays
    // valid.
    Component& ref = *component;
    m_components.push_back(std::move(component));
    m_scene->OnComponentAttached(ref);
}

namespace detail {

Object* AsObject(GameObject* object) {
    return object;
}

Object* FindComponentOf(GameObject* object, bool (*matches)(Object*)) {
    for (auto& c : object->Components()) {
        if (!c->IsDestroyed() && matches(c.get()))
            return c.get();
    }
    return nullptr;
}

}  // namespace detail

void GameObject::KeepAcrossSceneLoads() {
    GameObject* root = this;
    // Called on a child, this marks the root of its tree, not the child itself.
    while (root->m_parent)
        root = root->m_parent;
    root->m_keepAcrossLoads = true;
}

}  // namespace engine

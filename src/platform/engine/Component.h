#pragma once

#include <span>
#include <string_view>

#include "platform/engine/Fields.h"
#include "platform/engine/Object.h"
#include "platform/engine/Task.h"

namespace engine {

class GameObject;
class Scene;

// Declares a component type's name, used by the scene file and the command line.
#define ENGINE_COMPONENT(Type)                                \
public:                                                       \
    static constexpr std::string_view StaticTypeName = #Type; \
    std::string_view TypeName() const override {              \
        return StaticTypeName;                                \
    }

// A behaviour attached to a scene object. Its steps run in this order: creation (when the object
// is first active: at scene load after every field is bound, or inside AddComponent), enable,
// start (before its first per-frame step), per-frame, disable, destroy.
class Component : public Object {
public:
    ~Component() override = default;

    virtual std::string_view TypeName() const = 0;
    // Serialized fields and bindable operations; see FieldVisitor.
    virtual void Reflect(FieldVisitor& /*visitor*/) {}
    // Types that must sit on the same object. A scene file that leaves one out fails to load,
    // instead of the component failing at its first use of it.
    virtual std::span<const std::string_view> RequiredComponents() const { return {}; }

    GameObject& GetGameObject() const { return *m_gameObject; }
    Scene& GetScene() const;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return m_destroyed; }
    bool IsDestroyPending() const { return m_destroyPending; }

    template <class T>
    T* GetComponent() const;

    // Starts a frame task hosted by this component and runs it up to its first wait. A task can't
    // start on a component whose object is inactive: it is dropped with an error line.
    TaskHandle StartTask(Task task);
    void StopAllTasks();

protected:
    Component() = default;

    // For a singleton's second instance: gives up its scene object, unless that object holds the
    // registered instance (the same object or one above it), when only this component goes.
    void DestroyAsDuplicateOf(const Component& registered);

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Scene;

    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_live = false;  // between its enable and disable steps
    bool m_started = false;
    bool m_destroyPending = false;
    bool m_destroyed = false;
};

}  // namespace engine

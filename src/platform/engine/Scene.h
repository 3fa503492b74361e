#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/TaskScheduler.h"

namespace engine {

// A command-line override of one serialized field: `[object:]Component.field=value`. It applies
// to the matching components of the scene file and to those added later at run time.
struct FieldOverride {
    std::string objectPath;  // empty: every component of the type
    std::string componentType;
    std::string field;
    std::string value;  // JSON text, or else taken as a plain string
};

struct LoadResult {
    bool ok = true;
    std::string error;  // names the object and field at fault
    static LoadResult Fail(std::string message) { return {false, std::move(message)}; }
};

// The one scene: its objects, the per-frame steps of their components and their frame tasks.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Builds every object, binds every field and reference, then runs the creation (and enable)
    // steps in file order. On failure nothing of the file stays in the scene. Objects may nest
    // kMaxDepth levels deep, roots included; the JSON itself kMaxJsonDepth levels (two per object
    // level, and room for the fields of the deepest one). A file is at most kMaxFileBytes: the
    // app's own scene is about 100 KB, and the parsed document takes many times its size.
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxJsonDepth = 2 * kMaxDepth + 16;
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    LoadResult LoadFromFile(const std::string& path);
    LoadResult LoadFromText(std::string_view json, std::string_view sourceName = "scene");

    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return m_roots; }
    GameObject* Find(std::string_view path) const;
    template <class T>
    T* FindComponent() const {
        for (auto& root : m_roots) {
            if (auto* t = root->GetComponentInChildren<T>())
                return t;
        }
        return nullptr;
    }
    // Every live component, in creation order.
    std::vector<Component*> AllComponents() const;

    // Destruction waits for the end of the frame; the objects stay usable until then.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void ProcessDestroyed();
    // Destroys every object without the keep-across-loads mark (as a new scene load would).
    void UnloadUnkept();
    // Destroys everything now, with disable and destroy steps.
    void Clear();

    void SetOverrides(std::vector<FieldOverride> overrides) { m_overrides = std::move(overrides); }
    const std::vector<FieldOverride>& Overrides() const { return m_overrides; }
    // Checks each override against its component type's fields without touching the scene.
    LoadResult ValidateOverrides() const;
    // Whether the override applies to some component now in the scene.
    bool HasTargetOf(const FieldOverride& override) const;

    // The frame's time, set before any step of the frame runs, so every wait started in the
    // frame counts from it.
    void BeginFrame(double now, std::uint64_t frame) {
        m_now = now;
        m_frame = frame;
    }
    // One frame's component steps, called by the engine in this order.
    void RunStartSteps();
    void RunUpdateSteps();
    void RunTasks();

    TaskScheduler& Tasks() { return *m_tasks; }
    const std::shared_ptr<TaskScheduler>& TaskSchedulerPtr() const { return m_tasks; }
    double Now() const { return m_now; }
    std::uint64_t Frame() const { return m_frame; }

private:
    friend class GameObject;
    friend class Component;

    void OnComponentAttached(Component& component);
    void Activate(Component& component);
    void Deactivate(Component& component);
    void ApplyOverrides(Component& component, std::string& error) const;
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    std::unique_ptr<GameObject> Detach(GameObject& object);

    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<Handle<Component>> m_components;
    std::vector<Handle<Component>> m_pendingStart;
    std::vector<Handle<GameObject>> m_destroyObjects;
    std::vector<Handle<Component>> m_destroyComponents;
    std::vector<FieldOverride> m_overrides;
    std::shared_ptr<TaskScheduler> m_tasks;
    bool m_loading = false;  // creation steps wait until every field is bound
    double m_now = 0;
    std::uint64_t m_frame = 0;
};

}  // namespace engine

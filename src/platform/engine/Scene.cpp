/*
 * Owns the object tree and drives the components' steps. Attached components are listed as weak
 * handles; Activate runs their creation and enable steps and queues the start step. In a frame the
 * start pass comes before the update pass, which skips components that haven't started. Destroy
 * only marks and queues, and ProcessDestroyed later disables, runs destroy steps and frees.
 * Callbacks may re-enter the scene, so a state flag is set before the callback it guards.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

namespace engine {

// Shared so that a TaskHandle can refer to it weakly and notice when the scheduler is gone.
Scene::Scene() : m_tasks(std::make_shared<TaskScheduler>()) {}

Scene::~Scene() {
    Clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    // Taken before the unique_ptr is moved; the object itself stays at the same heap address.
    GameObject& ref = *object;
    object->m_parent = parent;
    if (parent) {
        parent->m_children.push_back(std::move(object));
    } else {
        m_roots.push_back(std::move(object));
    }
    return ref;
}

GameObject* Scene::Find(std::string_view path) const {
    if (path.empty())
        return nullptr;
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    GameObject* current = nullptr;
    for (auto& root : m_roots) {
        if (root->Name() == first) {
            current = root.get();
            break;
        }
    }
    // For "A/B/C" the root is A; the loop then looks up B and C in turn, and a missing child ends
    // it with null.
    while (current && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        current = current->FindChild(path.substr(0, slash));
    }
    return current;
}

std::vector<Component*> Scene::AllComponents() const {
    std::vector<Component*> all;
    for (auto& handle : m_components) {
        if (Component* c = handle.Get(); c && !c->m_destroyed)
            all.push_back(c);
    }
    return all;
}

void Scene::OnComponentAttached(Component& component) {
    m_components.emplace_back(&component);
    std::string error;
    ApplyOverrides(component, error);
    if (!error.empty())
        Log::Error(error);
    if (!m_loading)
        Activate(component);
}

void Scene::Activate(Component& c) {
    if (c.m_destroyed || !c.m_gameObject->IsActiveInHierarchy())
        return;
    if (!c.m_created) {
        c.m_created = true;
        c.OnCreate();
        // OnCreate may have destroyed the component or switched its object off, so both are
        // checked again before enabling.
        if (c.m_destroyed || !c.m_gameObject->IsActiveInHierarchy())
            return;
    }
    if (c.m_enabled && !c.m_live) {
        c.m_live = true;
        c.OnEnable();
        // A component enabled twice before its start is queued twice; m_started makes
        // RunStartSteps skip the second entry.
        if (!c.m_started)
            m_pendingStart.emplace_back(&c);
    }
}

void Scene::Deactivate(Component& c) {
    if (!c.m_live)
        return;
    c.m_live = false;
    c.OnDisable();
}

namespace {

// Waiting for the end of the frame to be destroyed: itself, its object or one above it.
bool IsDestroyPending(const Component& c) {
    if (c.IsDestroyPending())
        return true;
    // Destroy marks only the object it is given, and DestroyNow marks the descendants later, so
    // the ancestors must be asked too.
    for (const GameObject* o = &c.GetGameObject(); o; o = o->Parent()) {
        if (o->IsDestroyPending())
            return true;
    }
    return false;
}

}  // namespace

void Scene::RunStartSteps() {
    // Starts requested during this pass wait for the next frame's pass.
    auto due = std::move(m_pendingStart);
    // A moved-from vector has an unspecified content; clearing it guarantees that new requests
    // start from an empty list.
    m_pendingStart.clear();
    for (auto& handle : due) {
        Component* c = handle.Get();
        // One whose destruction is already asked for never starts: a duplicate singleton that
        // gives itself up when created must not run the start sequence of the one it yields to.
        if (!c || c->m_started || c->m_destroyed || IsDestroyPending(*c))
            continue;
        if (!c->m_live) {
            continue;  // queued again by its next enable step
        }
        c->m_started = true;
        c->OnStart();
    }
}

void Scene::RunUpdateSteps() {
    // The count is fixed first, so components attached during the pass wait a frame. Indexing also
    // survives the reallocation such an attachment can cause.
    size_t count = m_components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = m_components[i].Get();
        if (c && c->m_live && c->m_started && !c->m_destroyed)
            c->OnUpdate();
    }
}

void Scene::RunTasks() {
    m_tasks->RunDue(m_now, m_frame);
}

void Scene::Destroy(GameObject& object) {
    if (object.m_destroyPending)
        return;
    object.m_destroyPending = true;
    m_destroyObjects.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
    if (component.m_destroyPending)
        return;
    component.m_destroyPending = true;
    m_destroyComponents.emplace_back(&component);
}

void Scene::ProcessDestroyed() {
    // Destroy steps may ask for more destruction; those go in the same pass.
    while (!m_destroyObjects.empty() || !m_destroyComponents.empty()) {
        // The batch is taken off the queue before any callback can add to it. Entries are handles
        // because an earlier destruction may already have freed a later target.
        auto components = std::move(m_destroyComponents);
        m_destroyComponents.clear();
        for (auto& handle : components) {
            if (Component* c = handle.Get())
                DestroyComponentNow(*c);
        }
        auto objects = std::move(m_destroyObjects);
        m_destroyObjects.clear();
        for (auto& handle : objects) {
            if (GameObject* o = handle.Get())
                DestroyNow(*o);
        }
    }
    std::erase_if(m_components, [](const Handle<Component>& h) { return !h.IsAlive(); });
}

void Scene::DestroyComponentNow(Component& c) {
    if (c.m_destroyed)
        return;
    Deactivate(c);
    m_tasks->StopAllOf(c);
    c.m_destroyed = true;
    if (c.m_created)
        c.OnDestroy();
    GameObject& owner = *c.m_gameObject;
    // Frees the component, so the reference c must not be used after this.
    std::erase_if(owner.m_components,
                  [&c](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

// Works in two passes: the whole subtree is disabled and its tasks stopped before the first
// OnDestroy runs. Nothing is freed until the end, so a destroy step can still reach the other
// objects of the subtree.
void Scene::DestroyNow(GameObject& object) {
    std::vector<GameObject*> subtree;
    object.CollectSubtree(subtree);
    for (GameObject* o : subtree) {
        o->m_destroyPending = true;
        for (auto& c : o->m_components) {
            if (c->m_destroyed)
                continue;
            Deactivate(*c);
            m_tasks->StopAllOf(*c);
        }
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->m_components) {
            if (c->m_destroyed)
                continue;
            c->m_destroyed = true;
            if (c->m_created)
                c->OnDestroy();
        }
    }
    std::unique_ptr<GameObject> owned = Detach(object);
    owned.reset();
}

std::unique_ptr<GameObject> Scene::Detach(GameObject& object) {
    auto& siblings = object.m_parent ? object.m_parent->m_children : m_roots;
    auto it = std::find_if(
        siblings.begin(), siblings.end(),
        [&object](const std::unique_ptr<GameObject>& p) { return p.get() == &object; });
    assert(it != siblings.end() && "Detach: object is not where its parent says");
    // Ownership is moved out first, since erasing a filled entry would destroy the object here
    // instead of handing it to the caller.
    std::unique_ptr<GameObject> owned = std::move(*it);
    siblings.erase(it);
    return owned;
}

// Only the mark on a root counts; children stay or go with it.
void Scene::UnloadUnkept() {
    for (auto& root : m_roots) {
        if (!root->m_keepAcrossLoads)
            Destroy(*root);
    }
    ProcessDestroyed();
}

// Ignores the keep mark. Tasks and handle lists are emptied last, because the destroy steps may
// still add to them.
void Scene::Clear() {
    for (auto& root : m_roots)
        Destroy(*root);
    ProcessDestroyed();
    m_tasks->StopAll();
    m_pendingStart.clear();
    m_components.clear();
}

}  // namespace engine

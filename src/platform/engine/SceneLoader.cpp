// Scene file loading and command-line overrides: the only place the scene's JSON is read.

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/JsonFieldBinder.h"
#include "platform/engine/Scene.h"
#include "platform/json/JsonUtility.h"
#include "platform/storage/Files.h"

namespace engine {

using nlohmann::json;

namespace {

// A component that has been created but whose fields are still unread. Binding waits until the
// whole tree stands, so the binder, which is given the scene, can also reach objects that come
// later in the file.
struct PendingBind {
    Handle<Component> component;
    // Points into the parsed document, which must stay alive and unchanged until binding is done.
    const json* fields;
    std::string context;
};

// The shift turns bytes into whole MiB: 4 * 1024 * 1024 >> 20 gives 4.
std::string TooLarge(const std::string& source) {
    return source + ": larger than " + std::to_string(Scene::kMaxFileBytes >> 20) + " MiB";
}

std::string ObjectContext(const std::string& path) {
    return "object '" + path + "'";
}

// Creates one object with its components, then recurses into its children. Errors are thrown as
// BindError and undone by LoadFromText, so nothing is cleaned up here. Components land in binds
// parent first, which later becomes the order of their creation steps.
void BuildObject(Scene& scene, const json& node, GameObject* parent, int depth,
                 std::vector<PendingBind>& binds, std::vector<Handle<GameObject>>& created) {
    // Roots have depth 1, so level 256 passes and 257 is refused. Only a child can get that deep,
    // which is why parent may be used without a null check.
    if (depth > Scene::kMaxDepth) {
        // The engine walks hierarchies recursively; a deeper file would overflow the stack.
        throw BindError(ObjectContext(parent->Path()) + ": children nested more than " +
                        std::to_string(Scene::kMaxDepth) + " levels deep");
    }
    if (!node.is_object()) {
        throw BindError(
            (parent ? ObjectContext(parent->Path()) + ": a child" : std::string("an object")) +
            " must be a JSON object");
    }
    auto nameIt = node.find("name");
    if (nameIt == node.end() || !nameIt->is_string() || nameIt->get<std::string>().empty()) {
        throw BindError(
            (parent ? ObjectContext(parent->Path()) + ": a child" : std::string("a root object")) +
            " has no name");
    }
    std::string name = nameIt->get<std::string>();
    // Scene::Find splits paths at '/', so an object named "A/B" could never be found.
    if (name.find('/') != std::string::npos) {
        throw BindError("object '" + name + "': a name can't contain '/'");
    }
    GameObject& object = scene.CreateObject(name, parent);
    // Only roots are recorded, because a parent owns its children and removing the root takes them
    // along.
    if (!parent)
        created.emplace_back(&object);
    std::string context = ObjectContext(object.Path());

    for (auto& [key, value] : node.items()) {
        // The name was read above; components and children follow the loop, when the object's own
        // settings are already in place.
        if (key == "name" || key == "components" || key == "children")
            continue;
        if (key == "active") {
            if (!value.is_boolean())
                throw BindError(context + ", field 'active': expected true or false");
            // Set directly: no steps run before every field is bound.
            object.SetActiveDuringLoad(value.get<bool>());
        } else if (key == "keepAcrossLoads") {
            if (!value.is_boolean()) {
                throw BindError(context + ", field 'keepAcrossLoads': expected true or false");
            }
            if (value.get<bool>())
                object.KeepAcrossSceneLoads();
        } else if (key == "rect") {
            // No scene is passed: a rectangle holds only vectors and no references to look up.
            JsonFieldBinder binder(value, nullptr, context + ", field 'rect'");
            object.Rect().Reflect(binder);
            binder.CheckAllConsumed();
        } else {
            throw BindError(context + ": unknown field '" + key + "'");
        }
    }

    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array())
            throw BindError(context + ", field 'components': expected a list");
        for (auto& entry : *it) {
            // The order of the tests matters: on a const json, operator[] with a missing key is
            // undefined behaviour, so contains has to come first.
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                throw BindError(context + ": a component needs a \"type\"");
            }
            std::string type = entry["type"].get<std::string>();
            // While m_loading is set, OnComponentAttached only registers a component; overrides
            // and steps come later from LoadFromText.
            Component* component = object.AddComponent(type);
            if (!component)
                throw BindError(context + ": unknown component type '" + type + "'");
            binds.push_back(
                {Handle<Component>(component), &entry, context + ", component '" + type + "'"});
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array())
            throw BindError(context + ", field 'children': expected a list");
        for (auto& child : *it)
            BuildObject(scene, child, &object, depth + 1, binds, created);
    }
}

// An empty object path matches the type on every object; otherwise the full path must be equal, so
// "A" doesn't match a component on "A/B".
bool Targets(const FieldOverride& o, const Component& component) {
    return o.componentType == component.TypeName() &&
           (o.objectPath.empty() || o.objectPath == component.GetGameObject().Path());
}

// Components that another one on the object relies on are there, before any creation step.
void CheckRequiredComponents(const Component& component, const std::string& context) {
    const GameObject& object = component.GetGameObject();
    for (std::string_view required : component.RequiredComponents()) {
        bool present = false;
        // Looks through the object's whole list, so the required component may come before or
        // after the one that needs it.
        for (const auto& other : object.Components())
            present = present || other->TypeName() == required;
        if (!present) {
            throw BindError(context + ": needs a '" + std::string(required) +
                            "' component on the same object");
        }
    }
}

// The text 5 becomes a number, true a boolean and "5" in quotes a string, while hello fails to
// parse and is kept as the string hello.
json OverrideValue(const std::string& text) {
    // A value that isn't JSON is a plain string, so URLs and paths need no quoting.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded())
        return json(text);
    return value;
}

// Wraps the value as an object with a single field and binds it the way the file's fields are
// bound. The scene is null when the component is only a probe that belongs to none.
void BindOverride(Component& component, const FieldOverride& o, const Scene* scene) {
    json fields = json::object();
    fields[o.field] = OverrideValue(o.value);
    JsonFieldBinder binder(fields, scene,
                           "--set " + (o.objectPath.empty() ? "" : o.objectPath + ":") +
                               o.componentType + "." + o.field);
    component.Reflect(binder);
    binder.CheckAllConsumed();
}

}  // namespace

LoadResult Scene::LoadFromFile(const std::string& path) {
    std::error_code ec;
    // The overload with an error code reports a failure through the status instead of throwing, so
    // a missing file becomes a LoadResult.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::is_regular_file(status)) {
        const bool missing = status.type() == std::filesystem::file_type::not_found;
        return LoadResult::Fail("Scene file '" + path + "' can't be read: " +
                                (missing ? "no such file" : "not a regular file"));
    }
    std::error_code readError;
    // The limit is given to the reader, so its file_too_large error can get the same message as
    // the size check in LoadFromText.
    const auto bytes = Files::ReadAllBytes(path, &readError, kMaxFileBytes);
    if (!bytes && readError == std::errc::file_too_large)
        return LoadResult::Fail(TooLarge(path));
    if (!bytes)
        return LoadResult::Fail("Scene file '" + path + "' can't be read");
    return LoadFromText(Files::AsText(*bytes), path);
}

// Goes through fixed stages: refuse bad input, build all objects, bind all fields, check required
// components, then activate. Objects already in the scene are left alone; the file's objects are
// added to them.
LoadResult Scene::LoadFromText(std::string_view text, std::string_view sourceName) {
    std::string source(sourceName);
    if (text.size() > kMaxFileBytes)
        return LoadResult::Fail(TooLarge(source));
    // Counted before parsing, so a file of brackets is refused before the parser builds a node
    // for each.
    if (JsonUtility::NestsDeeperThan(text, kMaxJsonDepth)) {
        return LoadResult::Fail(source + ": lists and objects nested more than " +
                                std::to_string(kMaxJsonDepth) + " levels deep");
    }
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded())
        return LoadResult::Fail(source + ": not valid JSON");
    // On this non-const document operator[] would insert a missing key, so contains is asked
    // first.
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
        return LoadResult::Fail(source + ": expected an object with an \"objects\" list");
    }
    for (auto& [key, value] : document.items()) {
        if (key != "objects")
            return LoadResult::Fail(source + ": unknown field '" + key + "'");
    }

    std::vector<PendingBind> binds;
    std::vector<Handle<GameObject>> created;
    // Holds back activation and run-time overrides until every field is bound. It must be cleared
    // on both ways out, or components added later would never be activated.
    m_loading = true;
    try {
        for (auto& node : document["objects"])
            BuildObject(*this, node, nullptr, 1, binds, created);
        for (auto& bind : binds) {
            Component& component = *bind.component;
            JsonFieldBinder binder(*bind.fields, this, bind.context);
            // BuildObject has already used "type" to choose the component, so the binder is told
            // to pass over it.
            binder.Ignore("type");
            bool enabled = true;
            binder.Visit("enabled", enabled);
            component.Reflect(binder);
            binder.CheckAllConsumed();
            // Assigned directly so that no enable step runs yet; Activate reads it at the end. A
            // component without the field counts as enabled.
            component.m_enabled = enabled;
            // Applied after the file's own fields, so the command line wins, and of two overrides
            // for one field the later one does. A failure here fails the whole load, whereas
            // ApplyOverrides only reports it.
            for (auto& o : m_overrides) {
                if (Targets(o, component))
                    BindOverride(component, o, this);
            }
        }
        for (auto& bind : binds)
            CheckRequiredComponents(*bind.component, bind.context);
    } catch (const std::exception& e) {
        m_loading = false;
        // Nothing of a failed file stays; none of its steps ran, so none run now.
        for (auto& handle : created) {
            // Dropping the detached root frees its whole subtree without disable or destroy steps,
            // unlike DestroyNow.
            if (GameObject* object = handle.Get())
                Detach(*object).reset();
        }
        std::erase_if(m_components, [](const Handle<Component>& h) { return !h.IsAlive(); });
        std::erase_if(m_updating, [](const Handle<Component>& h) { return !h.IsAlive(); });
        return LoadResult::Fail(source + ": " + e.what());
    }
    // Cleared before the steps run, because a component that a creation step adds has to be
    // activated at once.
    m_loading = false;
    for (auto& bind : binds) {
        // An earlier component's step may have removed this one, so the handle is asked again.
        // Activate passes over components on inactive objects.
        if (Component* c = bind.component.Get())
            Activate(*c);
    }
    return {};
}

void Scene::ApplyOverrides(Component& component, std::string& error) const {
    if (m_loading)
        return;  // the loader applies them after the file's own fields
    for (auto& o : m_overrides) {
        if (!Targets(o, component))
            continue;
        try {
            BindOverride(component, o, this);
        } catch (const std::exception& e) {
            // A failing override doesn't stop those after it; the caller gets the message of the
            // last failure.
            error = e.what();
        }
    }
}

// Tries each override on a fresh component that is never attached to an object, and returns the
// first failure. Whether a matching object exists isn't checked here; HasTargetOf answers that.
LoadResult Scene::ValidateOverrides() const {
    for (auto& o : m_overrides) {
        auto probe = ComponentRegistry::Create(o.componentType);
        if (!probe)
            return LoadResult::Fail("--set: unknown component type '" + o.componentType + "'");
        try {
            BindOverride(*probe, o, nullptr);
        } catch (const std::exception& e) {
            return LoadResult::Fail(e.what());
        }
    }
    return {};
}

bool Scene::HasTargetOf(const FieldOverride& override) const {
    for (Component* component : AllComponents()) {
        if (Targets(override, *component))
            return true;
    }
    return false;
}

}  // namespace engine

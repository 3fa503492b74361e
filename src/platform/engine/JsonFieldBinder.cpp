/*
 * Fills fields from parsed JSON and rejects input that does not fit. A visit fetches its value
 * through Take, which also records the key as consumed; an absent key leaves the field as it was,
 * and a wrong type or range throws BindError with the context in front. Records and list elements
 * get binders of their own, whose context extends the outer one. CheckAllConsumed belongs after
 * the visits, since it reports the keys none of them took. References and calls are looked up only
 * when a scene was given.
 */
#include "platform/engine/JsonFieldBinder.h"

#include <cmath>
#include <cstdint>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace engine {

using nlohmann::json;

// Keeps a pointer to `source`, not a copy, so the JSON must outlive the binder.
JsonFieldBinder::JsonFieldBinder(const json& source, const Scene* scene, std::string context)
    : m_source(&source), m_scene(scene), m_context(std::move(context)) {
    if (!source.is_object())
        throw BindError(m_context + ": expected an object");
}

JsonFieldBinder JsonFieldBinder::ForValue(const json& value, const Scene* scene,
                                          std::string context) {
    // A list element may be a number or a string, which the constructor would reject. The binder
    // is therefore built on an empty object and pointed at the real value afterwards.
    static const json kEmpty = json::object();
    JsonFieldBinder binder(kEmpty, scene, std::move(context));
    binder.m_source = &value;
    binder.m_single = true;
    return binder;
}

std::string JsonFieldBinder::Context(std::string_view name) const {
    // A list element has no name of its own; its index is already part of the context.
    if (name.empty())
        return m_context;
    return m_context + ", field '" + std::string(name) + "'";
}

void JsonFieldBinder::Fail(std::string_view name, const std::string& problem) const {
    throw BindError(Context(name) + ": " + problem);
}

const json* JsonFieldBinder::Take(std::string_view name) {
    // The empty name yields the whole value, so an element that is itself a record can be read
    // with VisitRecord under that name.
    if (m_single)
        return name.empty() ? m_source : nullptr;
    auto it = m_source->find(name);
    if (it == m_source->end())
        return nullptr;
    m_consumed.emplace(name);
    return &*it;
}

void JsonFieldBinder::CheckAllConsumed() const {
    // A single value has no keys to check here; if it is a record, VisitRecord checks the nested
    // binder.
    if (m_single)
        return;
    for (auto& [key, value] : m_source->items()) {
        if (!m_consumed.contains(key))
            throw BindError(m_context + ": unknown field '" + key + "'");
    }
}

void JsonFieldBinder::Visit(std::string_view name, bool& value) {
    if (const json* v = Take(name)) {
        if (!v->is_boolean())
            Fail(name, "expected true or false");
        value = v->get<bool>();
    }
}

namespace {
// An unsigned value is compared as unsigned: read as signed, a huge one would wrap into range.
bool FitsInt(const json& v, int& out) {
    // `v` must already be known to hold an integer; both callers check that first. For example,
    // 18446744073709551615 read as signed would become -1 and pass the range test. `out` is
    // written only on success.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT32_MAX))
            return false;
        out = static_cast<int>(n);
        return true;
    }
    auto n = v.get<std::int64_t>();
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    out = static_cast<int>(n);
    return true;
}
}  // namespace

void JsonFieldBinder::Visit(std::string_view name, int& value) {
    if (const json* v = Take(name)) {
        // A number written as 3.0 is parsed as floating point, so it is rejected here too.
        if (!v->is_number_integer())
            Fail(name, "expected a whole number");
        if (!FitsInt(*v, value))
            Fail(name, "number out of range");
    }
}

void JsonFieldBinder::Visit(std::string_view name, float& value) {
    if (const json* v = Take(name)) {
        if (!v->is_number())
            Fail(name, "expected a number");
        double d = v->get<double>();
        // Tested after narrowing: 1e39 is finite as a double but beyond the float maximum of about
        // 3.4e38.
        if (!std::isfinite(static_cast<float>(d)))
            Fail(name, "number out of range");
        value = static_cast<float>(d);
    }
}

void JsonFieldBinder::Visit(std::string_view name, std::string& value) {
    if (const json* v = Take(name)) {
        // Null empties the string, unlike a missing key, which keeps the current value.
        if (v->is_null()) {
            value.clear();
            return;
        }
        if (!v->is_string())
            Fail(name, "expected a string");
        value = v->get<std::string>();
    }
}

namespace {
// `out` needs room for `max` floats. The size is checked before anything is written, and entries
// beyond the array's length keep what the caller put there. A false result may leave `out` partly
// filled, so callers pass a local buffer rather than the field.
bool ReadFloats(const json& v, float* out, size_t min, size_t max) {
    if (!v.is_array() || v.size() < min || v.size() > max)
        return false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number())
            return false;
        out[i] = v[i].get<float>();
    }
    return true;
}
}  // namespace

void JsonFieldBinder::Visit(std::string_view name, Vec2& value) {
    if (const json* v = Take(name)) {
        float xy[2];
        if (!ReadFloats(*v, xy, 2, 2))
            Fail(name, "expected [x, y]");
        value = {xy[0], xy[1]};
    }
}

void JsonFieldBinder::Visit(std::string_view name, Color& value) {
    if (const json* v = Take(name)) {
        if (v->is_string()) {
            // "#rrggbb" or "#rrggbbaa"
            std::string text = v->get<std::string>();
            // Once this check passes, each pair handed to std::stoi is two hex digits, so the
            // conversion can't throw. The search starts at 1 to skip the '#'.
            if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
                text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
                Fail(name, "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
            }
            // For "#ff8000", channel(1) reads "ff" = 255 and gives 1.0, channel(3) reads "80" =
            // 128 and gives about 0.502, and channel(5) gives 0.
            auto channel = [&](size_t at) {
                return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0f;
            };
            value = {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
            return;
        }
        // The preset 1 stays as alpha when the array has only three numbers.
        float rgba[4] = {1, 1, 1, 1};
        if (!ReadFloats(*v, rgba, 3, 4))
            Fail(name, "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
        value = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
}

void JsonFieldBinder::VisitEnum(std::string_view name, int& value,
                                std::span<const std::string_view> names) {
    if (const json* v = Take(name)) {
        // The position in `names` is the stored value: the second name stores 1. With no names
        // given, a string falls through to the number check and fails there.
        if (v->is_string() && !names.empty()) {
            std::string text = v->get<std::string>();
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == text) {
                    value = static_cast<int>(i);
                    return;
                }
            }
            Fail(name, "unknown value '" + text + "'");
        }
        if (!v->is_number_integer())
            Fail(name, "expected a value name or number");
        if (!FitsInt(*v, value))
            Fail(name, "number out of range");
    }
}

void JsonFieldBinder::VisitReference(std::string_view name, ReferenceSlot& slot) {
    const json* v = Take(name);
    if (!v)
        return;
    // Clearing a reference needs no lookup, so it comes before the scene test and also happens
    // during validation.
    if (v->is_null() || (v->is_string() && v->get<std::string>().empty())) {
        slot.Assign(nullptr);
        return;
    }
    if (!v->is_string())
        Fail(name, "expected an object path");
    // Without a scene only the JSON type has been checked, and the slot stays as it was.
    if (!m_scene)
        return;
    std::string path = v->get<std::string>();
    GameObject* object = m_scene->Find(path);
    if (!object)
        Fail(name, "no object at '" + path + "'");
    if (!slot.Assign(object)) {
        Fail(name, "'" + path + "' has no " + std::string(slot.TargetTypeName()) + " component");
    }
}

void JsonFieldBinder::VisitRecord(std::string_view name,
                                  const std::function<void(FieldVisitor&)>& reflect) {
    const json* v = Take(name);
    if (!v)
        return;
    // The constructor throws if the value is not an object. The nested binder must check its own
    // keys, because the outer one only knows that `name` was taken.
    JsonFieldBinder nested(*v, m_scene, Context(name));
    reflect(nested);
    nested.CheckAllConsumed();
}

void JsonFieldBinder::VisitList(std::string_view name, ListAccess& list) {
    const json* v = Take(name);
    if (!v)
        return;
    if (!v->is_array())
        Fail(name, "expected a list");
    // Sized before the loop so that an element exists for each index visited.
    list.Resize(v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        // The third element of a field 'points' gets a context ending in "field 'points'[2]",
        // which is what its errors show.
        JsonFieldBinder element =
            ForValue((*v)[i], m_scene, Context(name) + "[" + std::to_string(i) + "]");
        list.VisitElement(i, element);
    }
}

void JsonFieldBinder::VisitCalls(std::string_view name, PersistentCalls& calls) {
    const json* v = Take(name);
    if (!v)
        return;
    if (!v->is_array())
        Fail(name, "expected a list of calls");
    // Both lists are gathered in locals and handed over after the loop, so an error in a later
    // element leaves `calls` untouched.
    std::vector<PersistentCall> declared;
    std::vector<std::function<void()>> resolved;
    for (size_t i = 0; i < v->size(); ++i) {
        std::string where = Context(name) + "[" + std::to_string(i) + "]";
        JsonFieldBinder element((*v)[i], m_scene, where);
        PersistentCall call;
        element.Visit("target", call.target);
        element.Visit("component", call.component);
        element.Visit("operation", call.operation);
        element.CheckAllConsumed();
        // A key that is absent leaves its string empty, so this catches missing and empty values
        // alike.
        if (call.target.empty() || call.component.empty() || call.operation.empty()) {
            throw BindError(where + ": a call needs target, component and operation");
        }
        if (m_scene) {
            GameObject* object = m_scene->Find(call.target);
            if (!object)
                throw BindError(where + ": no object at '" + call.target + "'");
            Component* component = nullptr;
            // If several components share the type name, the first in the object's list is used.
            for (auto& c : object->Components()) {
                if (c->TypeName() == call.component) {
                    component = c.get();
                    break;
                }
            }
            if (!component) {
                throw BindError(where + ": '" + call.target + "' has no " + call.component +
                                " component");
            }
            // The result is only tested, so that a wrong name fails at load time; the lambda below
            // looks the operation up again on each invocation.
            if (!FindOperation(*component, call.operation)) {
                throw BindError(where + ": " + call.component + " has no operation '" +
                                call.operation + "'");
            }
            // Resolved when invoked, through a weak handle: the target may be destroyed first.
            Handle<Component> target(component);
            // Copied because `call` is moved into `declared` below, while the lambda lives on.
            std::string operation = call.operation;
            resolved.push_back([target, operation] {
                if (Component* c = target.Get()) {
                    if (auto op = FindOperation(*c, operation))
                        op();
                }
            });
        }
        declared.push_back(std::move(call));
    }
    calls.SetDeclared(std::move(declared));
    // In validation nothing was resolved, so the resolved list is left alone rather than replaced
    // by an empty one.
    if (m_scene)
        calls.SetResolved(std::move(resolved));
}

namespace {

// Visits only operations; every field is skipped.
class OperationFinder final : public FieldVisitor {
public:
    explicit OperationFinder(std::string_view name) : m_name(name) {}
    void Visit(std::string_view, bool&) override {}
    void Visit(std::string_view, int&) override {}
    void Visit(std::string_view, float&) override {}
    void Visit(std::string_view, std::string&) override {}
    void Visit(std::string_view, Vec2&) override {}
    void Visit(std::string_view, Color&) override {}
    void VisitEnum(std::string_view, int&, std::span<const std::string_view>) override {}
    void VisitReference(std::string_view, ReferenceSlot&) override {}
    void VisitRecord(std::string_view, const std::function<void(FieldVisitor&)>&) override {}
    void VisitList(std::string_view, ListAccess&) override {}
    void VisitCalls(std::string_view, PersistentCalls&) override {}
    void Operation(std::string_view name, const std::function<void()>& invoke) override {
        // The first match wins and later duplicates are ignored. The function is copied, so it
        // remains usable after Reflect returns.
        if (name == m_name && !m_found)
            m_found = invoke;
    }
    std::function<void()> Found() const { return m_found; }

private:
    // A view, not a copy: the text must outlive the finder, which holds because the finder exists
    // only within FindOperation.
    std::string_view m_name;
    std::function<void()> m_found;
};

}  // namespace

// Returns an empty function when no operation matches; callers test for that before invoking.
std::function<void()> FindOperation(Component& component, std::string_view name) {
    OperationFinder finder(name);
    component.Reflect(finder);
    return finder.Found();
}

}  // namespace engine

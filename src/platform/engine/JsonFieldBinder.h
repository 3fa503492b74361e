#pragma once

// Platform-internal: binds serialized fields from JSON values. Not for app code.

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/engine/Fields.h"

namespace engine {

class Scene;

// Thrown inside the loader only; the scene's public calls turn it into a LoadResult.
struct BindError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads fields out of a JSON object (or, for a list element, a single value under the empty
// name). Keys that no field consumed are reported by CheckAllConsumed.
class JsonFieldBinder final : public FieldVisitor {
public:
    // `scene` resolves references and persistent calls; null leaves them unresolved (validation).
    JsonFieldBinder(const nlohmann::json& source, const Scene* scene, std::string context);
    static JsonFieldBinder ForValue(const nlohmann::json& value, const Scene* scene,
                                    std::string context);

    void Visit(std::string_view name, bool& value) override;
    void Visit(std::string_view name, int& value) override;
    void Visit(std::string_view name, float& value) override;
    void Visit(std::string_view name, std::string& value) override;
    void Visit(std::string_view name, Vec2& value) override;
    void Visit(std::string_view name, Color& value) override;
    void VisitEnum(std::string_view name, int& value,
                   std::span<const std::string_view> names) override;
    void VisitReference(std::string_view name, ReferenceSlot& slot) override;
    void VisitRecord(std::string_view name,
                     const std::function<void(FieldVisitor&)>& reflect) override;
    void VisitList(std::string_view name, ListAccess& list) override;
    void VisitCalls(std::string_view name, PersistentCalls& calls) override;

    // Keys to leave alone (the component's "type", say).
    void Ignore(std::string key) { m_consumed.insert(std::move(key)); }
    void CheckAllConsumed() const;

private:
    const nlohmann::json* Take(std::string_view name);
    [[noreturn]] void Fail(std::string_view name, const std::string& problem) const;
    std::string Context(std::string_view name) const;

    const nlohmann::json* m_source;
    bool m_single = false;
    const Scene* m_scene;
    std::string m_context;
    std::set<std::string, std::less<>> m_consumed;
};

// Finds a declared operation of a component by name.
std::function<void()> FindOperation(class Component& component, std::string_view name);

}  // namespace engine

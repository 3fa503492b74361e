#include "platform/json/JsonUtility.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;

class OverwriteVisitor final : public FieldVisitor {
public:
    explicit OverwriteVisitor(const json& document) : m_document(document) {}

    void Visit(std::string_view name, bool& value) override {
        if (const json* v = Find(name); v && v->is_boolean())
            value = v->get<bool>();
    }
    void Visit(std::string_view name, int& value) override {
        const json* v = Find(name);
        if (!v || !v->is_number_integer())
            return;
        if (v->is_number_unsigned()) {
            auto n = v->get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                value = static_cast<int>(n);
            return;
        }
        auto n = v->get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            value = static_cast<int>(n);
    }
    void Visit(std::string_view name, float& value) override {
        if (const json* v = Find(name); v && v->is_number()) {
            auto f = static_cast<float>(v->get<double>());
            if (std::isfinite(f))
                value = f;
        }
    }
    void Visit(std::string_view name, std::string& value) override {
        if (const json* v = Find(name); v && v->is_string())
            value = v->get<std::string>();
    }
    void Visit(std::string_view, Vec2&) override {}
    void Visit(std::string_view, Color&) override {}
    void VisitEnum(std::string_view, int&, std::span<const std::string_view>) override {}
    void VisitReference(std::string_view, ReferenceSlot&) override {}
    void VisitRecord(std::string_view, const std::function<void(FieldVisitor&)>&) override {}
    void VisitList(std::string_view, ListAccess&) override {}
    void VisitCalls(std::string_view, PersistentCalls&) override {}

private:
    const json* Find(std::string_view name) const {
        auto it = m_document.find(name);
        return it == m_document.end() ? nullptr : &*it;
    }

    const json& m_document;
};

}  // namespace

OverwriteResult JsonUtility::FromJsonOverwrite(std::string_view text,
                                               const std::function<void(FieldVisitor&)>& reflect) {
    if (text.empty())
        return {};
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return {false, "not valid JSON"};
    if (!document.is_object())
        return {false, std::string("a JSON ") + document.type_name() + ", not an object"};
    OverwriteVisitor visitor(document);
    reflect(visitor);
    return {};
}

}  // namespace engine

/*
 * Copies values from a JSON text into the fields of a record, with the record's own reflection
 * driving the walk. FromJsonOverwrite turns away text that is too large or too deep before the
 * parser sees it, then passes an OverwriteVisitor to the caller's reflect function. Each scalar
 * Visit looks its field up by name, checks the kind and range of the value, and assigns only when
 * both pass. Fields it had to skip are noted in the OverwriteResult, which the visitor fills by
 * reference during the walk.
 */
#include "platform/json/JsonUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edit distance ignoring ASCII case, or more than `most` once it is sure to exceed it.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t most) {
    // The length difference is a lower bound on the distance, so hopeless pairs skip the table.
    // The larger size comes first because the subtraction is unsigned and would wrap.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most)
        return most + 1;
    // One row of the edit-distance table is enough: after pass i, row[j] is the distance between
    // the first i characters of a and the first j of b. "BanerId" against "BannerId" ends at 1,
    // for the one missing letter.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t best = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Keep the old value before overwriting it: it is the cell above now and the diagonal
            // for the next j.
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1,
                               diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        // The smallest value of a row never drops in later rows, so the final distance can't come
        // back under the limit.
        if (best > most)
            return most + 1;
    }
    return row[b.size()];
}

class OverwriteVisitor final : public FieldVisitor {
public:
    OverwriteVisitor(const json& document, OverwriteResult& result)
        : m_document(document), m_result(result) {}

    void Visit(std::string_view name, bool& value) override {
        if (const json* v = Find(name); v && Kind(name, v->is_boolean()))
            value = v->get<bool>();
    }
    void Visit(std::string_view name, int& value) override {
        const json* v = Find(name);
        if (!v || !Kind(name, v->is_number_integer()))
            return;
        // The parser stores non-negative whole numbers as unsigned and negative ones as signed.
        // Comparing in the stored type avoids wrapping: 3000000000 is above the int maximum, so
        // the field is noted as wrong kind and keeps its value.
        if (v->is_number_unsigned()) {
            auto n = v->get<std::uint64_t>();
            if (Kind(name, n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())))
                value = static_cast<int>(n);
            return;
        }
        auto n = v->get<std::int64_t>();
        if (Kind(name,
                 n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()))
            value = static_cast<int>(n);
    }
    void Visit(std::string_view name, float& value) override {
        const json* v = Find(name);
        if (!v || !Kind(name, v->is_number()))
            return;
        // Whole numbers are accepted here too. The finite check comes after narrowing, since 1e39
        // fits a double but not a float.
        auto f = static_cast<float>(v->get<double>());
        if (Kind(name, std::isfinite(f)))
            value = f;
    }
    void Visit(std::string_view name, std::string& value) override {
        if (const json* v = Find(name); v && Kind(name, v->is_string()))
            value = v->get<std::string>();
    }
    // These kinds never call Find, so such a field is neither changed nor noted, even when the
    // document names it.
    void Visit(std::string_view, Vec2&) override {}
    void Visit(std::string_view, Color&) override {}
    void VisitEnum(std::string_view, int&, std::span<const std::string_view>) override {}
    void VisitReference(std::string_view, ReferenceSlot&) override {}
    void VisitRecord(std::string_view, const std::function<void(FieldVisitor&)>&) override {}
    void VisitList(std::string_view, ListAccess&) override {}
    void VisitCalls(std::string_view, PersistentCalls&) override {}

private:
    const json* Find(std::string_view name) {
        auto it = m_document.find(name);
        if (it != m_document.end())
            return &*it;
        // Short names allow one slip, longer ones two, so "Id" never matches every two-letter key.
        const std::size_t most = name.size() >= 8 ? 2 : name.size() >= 4 ? 1 : 0;
        // Runs only when the exact name is absent. It notes the field once, at the first close
        // key, and still returns null, so a near match is never used as a value.
        for (const auto& [key, value] : m_document.items()) {
            if (Distance(key, name, most) <= most) {
                m_result.misspeltFields.emplace_back(name);
                break;
            }
        }
        return nullptr;
    }
    // Notes a value of the wrong kind; true when it is of the right kind.
    bool Kind(std::string_view name, bool right) {
        if (!right)
            m_result.wrongKindFields.emplace_back(name);
        return right;
    }

    // Both are references to locals of FromJsonOverwrite, so the visitor must not outlive that
    // call.
    const json& m_document;
    OverwriteResult& m_result;
};

}  // namespace

OverwriteResult JsonUtility::FromJsonOverwrite(std::string_view text,
                                               const std::function<void(FieldVisitor&)>& reflect,
                                               const JsonLimits& limits) {
    if (text.empty())
        return {};
    if (limits.maxBytes > 0 && text.size() > limits.maxBytes)
        return {false, "larger than " + std::to_string(limits.maxBytes) + " bytes", {}, {}};
    // Must come before the parse, because it is what bounds the nesting the parser has to handle.
    if (NestsDeeperThan(text, limits.maxDepth))
        return {false, "nested deeper than " + std::to_string(limits.maxDepth) + " levels", {}, {}};
    // With exceptions off, a syntax error comes back as a discarded value, tested next.
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return {false, "not valid JSON", {}, {}};
    if (!document.is_object())
        return {false, std::string("a JSON ") + document.type_name() + ", not an object", {}, {}};
    OverwriteResult result;
    OverwriteVisitor visitor(document, result);
    reflect(visitor);
    return result;
}

bool JsonUtility::NestsDeeperThan(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" doesn't end the string and brackets after it
            // still count as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace engine

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Fields.h"

namespace engine {

struct JsonLimits {
    std::size_t maxBytes = 0;  // 0: no size limit
    int maxDepth = 64;         // arrays and objects inside one another
};

struct OverwriteResult {
    bool ok = true;
    std::string error;  // why the text is not a JSON object; never the text itself
    // Field names, never the document's values or keys, in field order:
    // fields the document names with a value of the wrong kind (null too), left as they were;
    std::vector<std::string> wrongKindFields;
    // fields the document doesn't name but has a key for spelt nearly like them ("appid",
    // "BanerId"), left as they were.
    std::vector<std::string> misspeltFields;
};

// JSON overwrite of a plain record: every field whose name the document holds takes the
// document's value, every other field keeps its value. An empty text changes nothing. A text
// that is not one JSON object, or is over the limits, changes nothing and fails. A value of the
// wrong kind (a number for a text field, null) leaves its field as it was. Only text, bool, whole
// and decimal fields are read; nested records and lists are left alone.
class JsonUtility {
public:
    static OverwriteResult FromJsonOverwrite(std::string_view text,
                                             const std::function<void(FieldVisitor&)>& reflect,
                                             const JsonLimits& limits = {});

    template <Reflectable T>
    static OverwriteResult FromJsonOverwrite(std::string_view text, T& record,
                                             const JsonLimits& limits = {}) {
        return FromJsonOverwrite(
            text, [&record](FieldVisitor& v) { record.Reflect(v); }, limits);
    }

    // Whether arrays and objects nest deeper than `maxDepth` anywhere in the text, strings
    // skipped. Exact for valid JSON; for any text at least as deep as a parser gets before it
    // fails, so checking first bounds the parser's memory.
    static bool NestsDeeperThan(std::string_view text, int maxDepth);
};

}  // namespace engine

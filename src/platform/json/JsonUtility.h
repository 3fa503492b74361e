#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Fields.h"

namespace engine {

struct OverwriteResult {
    bool ok = true;
    std::string error;  // why the text is not a JSON object; never the text itself
};

// JSON overwrite of a plain record: every field whose name the document holds takes the
// document's value, every other field keeps its value. An empty text changes nothing. A text
// that is not one JSON object changes nothing and fails. A value of the wrong kind (a number for
// a text field, null) leaves its field as it was. Only text, bool, whole and decimal fields are
// read; nested records and lists are left alone.
class JsonUtility {
public:
    static OverwriteResult FromJsonOverwrite(std::string_view text,
                                             const std::function<void(FieldVisitor&)>& reflect);

    template <Reflectable T>
    static OverwriteResult FromJsonOverwrite(std::string_view text, T& record) {
        return FromJsonOverwrite(text, [&record](FieldVisitor& v) { record.Reflect(v); });
    }
};

}  // namespace engine

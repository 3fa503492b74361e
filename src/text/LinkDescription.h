#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/engine/Fields.h"

// What one link id of a text-mesh label leads to, for MultipleLinkChecker.
struct LinkDescription {
    enum class Type { Url = 0, Email = 1 };

    std::string linkId;  // as written in the label's link tag; compared exactly
    Type type = Type::Url;
    std::string targetUrl;  // a web address, or a mail address for Email

    void Reflect(engine::FieldVisitor& v) {
        v.Field("linkId", linkId);
        v.Field("type", type);
        v.Field("targetUrl", targetUrl);
    }
};

constexpr std::array<std::string_view, 2> EnumNames(LinkDescription::Type) {
    return {"Url", "Email"};
}

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace bridge {

// A backend's reference to an object or class on the other side. 0 is the null reference.
using RefId = std::uint64_t;

// An object passed across without ownership: valid for the duration of the call it is part of.
struct ObjectRef {
    RefId id = 0;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

// One argument of a call, or one parameter of a call the other side makes into a proxy.
using Value = std::variant<Null, bool, std::string, ObjectRef>;

// What a static call is declared to give back.
enum class ReturnKind { Void, Bool };
using Returned = std::variant<std::monostate, bool>;

// For messages: "string", "bool", "object", "null".
std::string_view KindName(const Value& value);

}  // namespace bridge

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/bridge/BridgeValue.h"

namespace bridge {

class ClassHandle;
class ObjectHandle;
class InterfaceProxy;

// One argument of a call, converted implicitly at the call site:
//   plugin.CallStatic("ApplyMod", {path, saveName, authority});
// A string literal stays a string (it never decays to bool). Handles and proxies are passed by
// reference for the duration of the call; a null handle or an unregistered proxy passes null.
class Arg {
public:
    Arg(bool value) : m_value(value) {}
    Arg(const char* value) : m_value(value ? Value(std::string(value)) : Value(Null{})) {}
    Arg(std::string value) : m_value(std::move(value)) {}
    Arg(std::string_view value) : m_value(std::string(value)) {}
    Arg(std::nullptr_t) : m_value(Null{}) {}
    Arg(const ObjectHandle& object);
    Arg(const ClassHandle& cls);
    Arg(const InterfaceProxy& proxy);

    const Value& Get() const { return m_value; }

private:
    Value m_value;
};

}  // namespace bridge

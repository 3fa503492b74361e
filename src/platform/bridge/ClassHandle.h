#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/bridge/Arg.h"
#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/Reference.h"

namespace bridge {

class ObjectHandle;

// A class of the other side, looked up by its dotted name.
class ClassHandle {
public:
    ClassHandle() = default;
    explicit ClassHandle(Reference ref) : m_ref(std::move(ref)) {}

    // Uses the backend installed at the call; fails when none is or the class is unknown.
    static Result<ClassHandle> Find(std::string_view className);

    // A static method that returns nothing (R = void) or a bool (R = bool).
    template <class R = void>
    Result<R> CallStatic(std::string_view method, std::initializer_list<Arg> args = {}) const;
    // A static field that holds an object; the handle is null when the field is.
    Result<ObjectHandle> GetStaticObject(std::string_view field) const;

    bool IsNull() const { return m_ref.IsNull(); }
    const Reference& Ref() const { return m_ref; }
    void Reset() { m_ref.Reset(); }

private:
    Reference m_ref;
};

template <>
Result<void> ClassHandle::CallStatic<void>(std::string_view, std::initializer_list<Arg>) const;
template <>
Result<bool> ClassHandle::CallStatic<bool>(std::string_view, std::initializer_list<Arg>) const;

}  // namespace bridge

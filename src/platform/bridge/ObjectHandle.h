#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/bridge/Arg.h"
#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/Reference.h"

namespace bridge {

// An object of the other side. A default-constructed handle is null.
class ObjectHandle {
public:
    ObjectHandle() = default;
    explicit ObjectHandle(Reference ref) : m_ref(std::move(ref)) {}

    // A new instance of the named class, made by the backend installed at the call.
    static Result<ObjectHandle> New(std::string_view className,
                                    std::initializer_list<Arg> args = {});

    // A static method of the object's class that returns nothing (R = void) or a bool (R = bool).
    // Fails on a null handle.
    template <class R = void>
    Result<R> CallStatic(std::string_view method, std::initializer_list<Arg> args = {}) const;

    bool IsNull() const { return m_ref.IsNull(); }
    std::string ToString() const { return m_ref.ToString(); }
    const Reference& Ref() const { return m_ref; }
    void Reset() { m_ref.Reset(); }

private:
    Reference m_ref;
};

template <>
Result<void> ObjectHandle::CallStatic<void>(std::string_view, std::initializer_list<Arg>) const;
template <>
Result<bool> ObjectHandle::CallStatic<bool>(std::string_view, std::initializer_list<Arg>) const;

}  // namespace bridge

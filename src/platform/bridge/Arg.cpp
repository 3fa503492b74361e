/*
 * Turns handles and proxies into argument values by copying just the reference's id, so an Arg
 * doesn't keep the object alive: the handle must outlive the call.
 */
#include "platform/bridge/Arg.h"

#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"

namespace bridge {

namespace {
Value ReferenceValue(const Reference& ref) {
    if (ref.IsNull())
        return Null{};
    return ObjectRef{ref.Id()};
}
}  // namespace

Arg::Arg(const ObjectHandle& object) : m_value(ReferenceValue(object.Ref())) {}
Arg::Arg(const ClassHandle& cls) : m_value(ReferenceValue(cls.Ref())) {}
Arg::Arg(const InterfaceProxy& proxy) : m_value(ReferenceValue(proxy.Object().Ref())) {}

}  // namespace bridge

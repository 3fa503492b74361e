/*
 * Registers a proxy with the installed backend and keeps the reference it gets back, which also
 * marks the proxy as registered.
 */
#include "platform/bridge/InterfaceProxy.h"

#include "platform/bridge/Backend.h"

namespace bridge {

Result<void> InterfaceProxy::Register() {
    if (IsRegistered())
        return Result<void>::Ok();
    std::shared_ptr<Backend> backend = GetBackend();
    if (!backend)
        return Result<void>::Fail("no bridge backend is installed");
    // Expired when no shared_ptr owns the proxy, for example one on the stack; shared_from_this
    // would throw here.
    std::weak_ptr<InterfaceProxy> self = weak_from_this();
    if (self.expired()) {
        return Result<void>::Fail("a proxy of " + m_interfaceName +
                                  " must be owned by a shared_ptr before it is registered");
    }
    Result<RefId> made = backend->NewProxy(m_interfaceName, std::move(self));
    if (!made)
        return Result<void>::Fail(made.Error());
    // Set only on success, so a failed Register can be tried again.
    m_object = ObjectHandle(Reference(backend, made.Value()));
    return Result<void>::Ok();
}

}  // namespace bridge

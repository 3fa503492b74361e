#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/BridgeValue.h"
#include "platform/bridge/ObjectHandle.h"

namespace bridge {

// An object that the other side sees as an implementation of a named interface and calls by
// method name. Own it through a shared_ptr and Register it before passing it as an argument; the
// other side holds it only weakly, so it must stay owned for as long as calls may come.
class InterfaceProxy : public std::enable_shared_from_this<InterfaceProxy> {
public:
    virtual ~InterfaceProxy() = default;
    InterfaceProxy(const InterfaceProxy&) = delete;
    InterfaceProxy& operator=(const InterfaceProxy&) = delete;

    const std::string& InterfaceName() const { return m_interfaceName; }

    // Makes the proxy known to the installed backend. A second call does nothing.
    Result<void> Register();
    bool IsRegistered() const { return !m_object.IsNull(); }
    // The proxy as the other side sees it; null until registered.
    const ObjectHandle& Object() const { return m_object; }

    // Called by the backend on the thread the other side calls from, while a shared reference
    // keeps the proxy alive. Answers a failure for an unknown method or wrong parameters.
    virtual Result<void> Invoke(std::string_view method, std::span<const Value> args) = 0;

    // The text form, as the app's log shows it.
    virtual std::string ToString() const = 0;

protected:
    explicit InterfaceProxy(std::string interfaceName)
        : m_interfaceName(std::move(interfaceName)) {}

private:
    const std::string m_interfaceName;
    ObjectHandle m_object;
};

}  // namespace bridge

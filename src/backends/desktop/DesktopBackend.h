#pragma once

// The desktop bridge backend: an in-process registry of stand-in classes written in C++.
// Supports:
//  - class lookup by dotted name, construction, static methods with checked signatures
//    (string, bool and object parameters; void or bool results) and static object fields;
//  - interface proxies for registered interface names, called by method name from any thread;
//  - reference counting per handle, so tests can check that every handle was given back.
// Not supported: instance methods, fields other than static objects, other value types.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backends/desktop/StandInClass.h"
#include "backends/desktop/StandInObject.h"
#include "platform/bridge/Backend.h"

namespace bridge {
class InterfaceProxy;
}

namespace desktop {

// A proxy as the stand-in side sees it: it implements one interface and forwards calls to the
// app's proxy object while that object lives.
class ProxyObject final : public StandInObject {
public:
    ProxyObject(std::string interfaceName, std::weak_ptr<bridge::InterfaceProxy> target)
        : m_interfaceName(std::move(interfaceName)), m_target(std::move(target)) {}

    std::string_view ClassName() const override { return m_interfaceName; }
    const std::string& InterfaceName() const { return m_interfaceName; }
    std::string Describe() const override;

    // On the calling thread. Fails once the app's proxy is gone.
    bridge::Result<void> Invoke(std::string_view method, std::span<const bridge::Value> args) const;

private:
    const std::string m_interfaceName;
    const std::weak_ptr<bridge::InterfaceProxy> m_target;
};

// Every member may be called from any thread.
class DesktopBackend final : public bridge::Backend {
public:
    DesktopBackend() = default;
    ~DesktopBackend() override = default;

    void AddClass(std::shared_ptr<StandInClass> cls);
    void AddInterface(std::string interfaceName);

    // What a reference refers to; null for 0, an unknown or a released reference.
    std::shared_ptr<StandInObject> Resolve(bridge::RefId ref) const;
    // The object an argument refers to, if it is one of type T.
    template <class T>
    std::shared_ptr<T> ResolveAs(const bridge::Value& arg) const {
        const auto* object = std::get_if<bridge::ObjectRef>(&arg);
        return object ? std::dynamic_pointer_cast<T>(Resolve(object->id)) : nullptr;
    }
    // References handed out and not released yet.
    std::size_t LiveReferences() const;

    bridge::Result<bridge::RefId> FindClass(std::string_view className) override;
    bridge::Result<bridge::RefId> NewObject(bridge::RefId classRef,
                                            std::span<const bridge::Value> args) override;
    bridge::Result<bridge::RefId> ClassOf(bridge::RefId objectRef) override;
    bridge::Result<bridge::Returned> CallStatic(bridge::RefId classRef, std::string_view method,
                                                std::span<const bridge::Value> args,
                                                bridge::ReturnKind kind) override;
    bridge::Result<bridge::RefId> GetStaticObject(bridge::RefId classRef,
                                                  std::string_view field) override;
    bridge::Result<bridge::RefId> NewProxy(std::string_view interfaceName,
                                           std::weak_ptr<bridge::InterfaceProxy> target) override;
    std::string Describe(bridge::RefId ref) override;
    void Release(bridge::RefId ref) override;

private:
    class ClassObject;

    bridge::RefId Adopt(std::shared_ptr<StandInObject> object);
    std::shared_ptr<StandInClass> ClassAt(bridge::RefId classRef) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<StandInClass>, std::less<>> m_classes;
    std::set<std::string, std::less<>> m_interfaces;
    std::unordered_map<bridge::RefId, std::shared_ptr<StandInObject>> m_refs;
    bridge::RefId m_nextRef = 1;
};

}  // namespace desktop

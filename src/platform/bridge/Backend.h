#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/BridgeValue.h"

namespace bridge {

class InterfaceProxy;

// What the Android side offers, in the shape JNI gives it: references to classes and objects,
// static calls by name, static object fields and proxies that implement an interface. Every
// reference a backend returns is owned by the caller until it hands it back to Release. A
// desktop backend implements this with stand-in classes; a JNI backend with global references.
class Backend {
public:
    virtual ~Backend() = default;

    virtual Result<RefId> FindClass(std::string_view className) = 0;
    // A new instance of the class behind `classRef`.
    virtual Result<RefId> NewObject(RefId classRef, std::span<const Value> args) = 0;
    // The class of an object, so static methods can be called through an object handle.
    virtual Result<RefId> ClassOf(RefId objectRef) = 0;
    // Fails when the method is missing, its arguments don't match or it does not return `kind`.
    virtual Result<Returned> CallStatic(RefId classRef, std::string_view method,
                                        std::span<const Value> args, ReturnKind kind) = 0;
    // 0 when the field holds null.
    virtual Result<RefId> GetStaticObject(RefId classRef, std::string_view field) = 0;
    // An object of the other side that implements `interfaceName` by calling `target`'s Invoke,
    // on whatever thread the other side calls from. The backend keeps only a weak reference:
    // once the proxy is gone, calls into it fail on the other side.
    virtual Result<RefId> NewProxy(std::string_view interfaceName,
                                   std::weak_ptr<InterfaceProxy> target) = 0;
    // The object's text form (its toString).
    virtual std::string Describe(RefId ref) = 0;
    // Callable from any thread, also for references of a backend that is no longer installed.
    virtual void Release(RefId ref) = 0;
};

// The backend that new handles use. Handles keep the backend they came from alive, so a handle
// made before a change is released where it was made.
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> GetBackend();

}  // namespace bridge

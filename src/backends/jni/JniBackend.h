#pragma once

// The bridge over a Java VM, through JNI. Supports:
//  - class lookups by dotted name through the class loader the backend was made with, so they
//    work on every thread, also on native threads whose own lookups would see only the system
//    classes;
//  - constructors and public static methods found by reflection from the call's name and the
//    kinds of its values, once per class, name and kinds: a bool is a `boolean`, a string a
//    `String`, an object any reference type it is an instance of, null any reference type; a
//    missing or ambiguous match is a failure naming the method;
//  - public static object fields;
//  - text as UTF-16 both ways, so NUL and characters outside the BMP survive;
//  - one global reference per RefId; Release from any thread, harmless once the VM is gone;
//  - a Java exception ends the call as a failure with the exception's text; no call returns with
//    one pending;
//  - proxies: java.lang.reflect.Proxy with the app's native invocation handler; calls from Java
//    reach InterfaceProxy::Invoke on the calling Java thread; toString, equals and hashCode are
//    answered by the handler.
// Not supported: instance methods, other value types, interface methods that return a value.

#include <jni.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/bridge/Backend.h"

namespace jni {

class VmLink;

// The Java side's proxy handler. Its natives are registered by the backend.
inline constexpr std::string_view kInvocationHandlerClass =
    "com.addonshowcase.bridge.NativeInvocationHandler";

class JniBackend final : public bridge::Backend, public std::enable_shared_from_this<JniBackend> {
public:
    // `classLoader` sees the app's classes; the backend keeps a global reference to it. Call on a
    // thread attached to the VM. Fails when the app's Java side (the proxy handler) is missing.
    static bridge::Result<std::shared_ptr<JniBackend>> Create(std::shared_ptr<VmLink> link,
                                                              jobject classLoader);
    ~JniBackend() override;

    // References handed out and not released yet.
    std::size_t LiveReferences() const;
    const std::shared_ptr<VmLink>& Link() const { return m_link; }
    // Registers natives of one of the app's classes (the desktop host's own services).
    bridge::Result<void> RegisterNatives(std::string_view className,
                                         std::span<const JNINativeMethod> methods);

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

    struct ClassInfo;
    struct Callable;
    struct Lang;
    // Called by the proxy handler's natives, on the Java thread that calls the proxy.
    std::string InvokeFromJava(JNIEnv* env, bridge::InterfaceProxy& target, std::string_view method,
                               jobjectArray args);

private:
    struct Entry {
        jobject global = nullptr;
        std::shared_ptr<ClassInfo> cls;  // set when the reference is a class
        std::uint64_t peer = 0;          // set when it is a proxy this backend made
    };

    JniBackend(std::shared_ptr<VmLink> link, std::unique_ptr<Lang> lang);

    bridge::RefId Adopt(JNIEnv* env, jobject local, std::shared_ptr<ClassInfo> cls = nullptr,
                        std::uint64_t peer = 0);
    bool Lookup(bridge::RefId ref, Entry& out) const;
    std::shared_ptr<ClassInfo> InfoFor(JNIEnv* env, jclass cls, std::string name);
    bridge::Result<std::shared_ptr<ClassInfo>> LoadClass(JNIEnv* env, std::string_view name);
    bridge::Result<std::shared_ptr<ClassInfo>> ClassAt(bridge::RefId classRef) const;
    std::shared_ptr<const Callable> Resolve(JNIEnv* env, ClassInfo& cls, std::string_view name,
                                            std::span<const bridge::Value> args,
                                            bridge::ReturnKind kind, bool constructor);
    // The method (or constructor) and the values of one call; else why they don't fit.
    std::string Prepare(JNIEnv* env, ClassInfo& cls, std::string_view name,
                        std::span<const bridge::Value> args, bridge::ReturnKind kind,
                        bool constructor, jmethodID& id, std::vector<jvalue>& out);
    // Fills `out` for the call; a failure says which argument doesn't fit.
    std::string ToJava(JNIEnv* env, const Callable& callable, std::span<const bridge::Value> args,
                       std::vector<jvalue>& out);

    const std::shared_ptr<VmLink> m_link;
    const std::unique_ptr<Lang> m_lang;

    mutable std::mutex m_mutex;
    std::unordered_map<bridge::RefId, Entry> m_refs;
    std::multimap<std::string, std::shared_ptr<ClassInfo>, std::less<>> m_classes;
    bridge::RefId m_nextRef = 1;
};

}  // namespace jni

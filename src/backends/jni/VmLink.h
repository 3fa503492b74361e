#pragma once

// How the bridge reaches a Java VM from any thread. Supports:
//  - a JNIEnv for the calling thread, attaching a thread the VM did not start on first use (as a
//    daemon, so it never holds up the VM's end) and detaching it when the thread ends;
//  - the VM's end: MarkGone waits for the calls in flight and refuses new ones, so nothing
//    touches the VM after DestroyJavaVM (where even DeleteGlobalRef is undefined).
// A phone's VM outlives the app, so there MarkGone is never called.

#include <jni.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace jni {

inline constexpr jint kJniVersion = JNI_VERSION_1_6;

class VmLink : public std::enable_shared_from_this<VmLink> {
public:
    explicit VmLink(JavaVM* vm) : m_vm(vm) {}
    VmLink(const VmLink&) = delete;
    VmLink& operator=(const VmLink&) = delete;

    JavaVM* Vm() const { return m_vm; }
    bool IsAlive() const;
    // Returns once no call is in flight; from then on every EnvScope fails. Must not be called
    // from inside a call (it would wait for itself).
    void MarkGone();

private:
    friend class EnvScope;
    friend struct ThreadAttachment;
    bool Enter();
    void Leave();
    void DetachIfAlive();

    JavaVM* const m_vm;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_active = 0;
    bool m_alive = true;
};

// One call into the VM: holds it alive and gives this thread's JNIEnv. Scopes may nest on a
// thread; once MarkGone has begun, new ones fail instead of waiting.
class EnvScope {
public:
    explicit EnvScope(const std::shared_ptr<VmLink>& link);
    ~EnvScope();
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

    explicit operator bool() const { return m_env != nullptr; }
    JNIEnv* Env() const { return m_env; }
    // Why there is no JNIEnv.
    const std::string& Error() const { return m_error; }

private:
    VmLink* m_link = nullptr;
    JNIEnv* m_env = nullptr;
    std::string m_error;
};

}  // namespace jni

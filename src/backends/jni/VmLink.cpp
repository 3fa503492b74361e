/*
 * Counts the calls under way in the Java VM, so that its end can wait for them, and gives each
 * call its thread's JNIEnv. EnvScope enters the link, attaches the thread if needed and leaves
 * when destroyed. The alive flag and the count share one mutex, so a call is either counted before
 * the end or refused.
 */
#include "backends/jni/VmLink.h"

namespace jni {

// Detaches, when the thread ends, a thread this code attached. Threads the VM started, or that
// attached themselves, are never detached here.
struct ThreadAttachment {
    std::shared_ptr<VmLink> link;
    ~ThreadAttachment() {
        if (link)
            link->DetachIfAlive();
    }
};

namespace {
thread_local ThreadAttachment t_attachment;
}  // namespace

bool VmLink::IsAlive() const {
    std::lock_guard lock(m_mutex);
    return m_alive;
}

void VmLink::MarkGone() {
    std::unique_lock lock(m_mutex);
    m_alive = false;
    // With the flag already down, Enter can't raise the count, so it can only fall.
    m_idle.wait(lock, [this] { return m_active == 0; });
}

bool VmLink::Enter() {
    std::lock_guard lock(m_mutex);
    if (!m_alive)
        return false;
    ++m_active;
    return true;
}

void VmLink::Leave() {
    std::lock_guard lock(m_mutex);
    if (--m_active == 0)
        m_idle.notify_all();
}

void VmLink::DetachIfAlive() {
    // Held through the detach, so MarkGone can't return in the middle of it.
    std::lock_guard lock(m_mutex);
    if (m_alive)
        m_vm->DetachCurrentThread();
}

EnvScope::EnvScope(const std::shared_ptr<VmLink>& link) {
    if (!link || !link->Enter()) {
        m_error = "the Java VM is gone";
        return;
    }
    m_link = link.get();
    void* env = nullptr;
    jint got = link->Vm()->GetEnv(&env, kJniVersion);
    if (got == JNI_EDETACHED) {
        JavaVMAttachArgs args{kJniVersion, const_cast<char*>("native"), nullptr};
        got = link->Vm()->AttachCurrentThreadAsDaemon(&env, &args);
        if (got == JNI_OK)
            t_attachment.link = link;
    }
    if (got != JNI_OK || !env) {
        m_error = "this thread can't be attached to the Java VM (" + std::to_string(got) + ")";
        // Leaves here and clears m_link, so the destructor doesn't leave a second time.
        m_link->Leave();
        m_link = nullptr;
        return;
    }
    m_env = static_cast<JNIEnv*>(env);
}

EnvScope::~EnvScope() {
    if (m_link)
        m_link->Leave();
}

}  // namespace jni

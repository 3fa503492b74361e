#include "backends/desktop/DesktopBackend.h"

#include "platform/bridge/InterfaceProxy.h"

namespace desktop {

// A class as an object, so class references live in the same table as object references.
class DesktopBackend::ClassObject final : public StandInObject {
public:
    // FindClass and ClassOf make a new one per call, so two lookups of one class give two
    // different handles, and each needs its own release.
    explicit ClassObject(std::shared_ptr<StandInClass> cls) : cls(std::move(cls)) {}
    std::string_view ClassName() const override { return "java.lang.Class"; }
    std::string Describe() const override { return "class " + cls->Name(); }
    const std::shared_ptr<StandInClass> cls;
};

// Shows the app's own text for the proxy while it lives, then falls back to the base description,
// so describing a stale handle still works.
std::string ProxyObject::Describe() const {
    if (auto target = m_target.lock())
        return target->ToString();
    return StandInObject::Describe();
}

bridge::Result<void> ProxyObject::Invoke(std::string_view method,
                                         std::span<const bridge::Value> args) const {
    std::shared_ptr<bridge::InterfaceProxy> target = m_target.lock();
    if (!target) {
        return bridge::Result<void>::Fail(m_interfaceName + "." + std::string(method) +
                                          ": the proxy is gone");
    }
    // The shared reference keeps the proxy alive until its call returns, whatever the app's
    // thread does meanwhile.
    return target->Invoke(method, args);
}

void DesktopBackend::AddClass(std::shared_ptr<StandInClass> cls) {
    std::lock_guard lock(m_mutex);
    std::string name = cls->Name();
    // A second class of the same name replaces the first for later lookups. Class handles made
    // earlier hold their own shared pointer and keep using the old one.
    m_classes[std::move(name)] = std::move(cls);
}

void DesktopBackend::AddInterface(std::string interfaceName) {
    std::lock_guard lock(m_mutex);
    m_interfaces.insert(std::move(interfaceName));
}

// Returns a shared pointer rather than a bare one, so the object stays alive for the caller even
// if another thread releases the handle right after the lock is dropped.
std::shared_ptr<StandInObject> DesktopBackend::Resolve(bridge::RefId ref) const {
    std::lock_guard lock(m_mutex);
    auto found = m_refs.find(ref);
    return found != m_refs.end() ? found->second : nullptr;
}

std::size_t DesktopBackend::LiveReferences() const {
    std::lock_guard lock(m_mutex);
    return m_refs.size();
}

// Null becomes 0, which is never handed out because counting starts at 1. Numbers aren't reused
// after a release: adopt two objects and they get 1 and 2; release 1, and the next is 3, so a
// stale handle can't come to mean a newer object.
bridge::RefId DesktopBackend::Adopt(std::shared_ptr<StandInObject> object) {
    if (!object)
        return 0;
    std::lock_guard lock(m_mutex);
    bridge::RefId ref = m_nextRef++;
    m_refs.emplace(ref, std::move(object));
    return ref;
}

// Null for an unknown handle and also for a handle to an ordinary object, which the callers report
// as "not a class reference".
std::shared_ptr<StandInClass> DesktopBackend::ClassAt(bridge::RefId classRef) const {
    auto object = std::dynamic_pointer_cast<ClassObject>(Resolve(classRef));
    return object ? object->cls : nullptr;
}

bridge::Result<bridge::RefId> DesktopBackend::FindClass(std::string_view className) {
    std::shared_ptr<StandInClass> cls;
    {
        // The lock ends with this block because Adopt below takes the same mutex, which isn't
        // recursive; holding it across that call would deadlock.
        std::lock_guard lock(m_mutex);
        auto found = m_classes.find(className);
        if (found != m_classes.end())
            cls = found->second;
    }
    if (!cls) {
        return bridge::Result<bridge::RefId>::Fail("class not found: " + std::string(className));
    }
    return bridge::Result<bridge::RefId>::Ok(Adopt(std::make_shared<ClassObject>(std::move(cls))));
}

bridge::Result<bridge::RefId> DesktopBackend::NewObject(bridge::RefId classRef,
                                                        std::span<const bridge::Value> args) {
    using R = bridge::Result<bridge::RefId>;
    std::shared_ptr<StandInClass> cls = ClassAt(classRef);
    if (!cls)
        return R::Fail("not a class reference");
    // Runs unlocked with the class held by a shared pointer, so the constructor can resolve its
    // object arguments through this backend.
    auto made = cls->Construct(*this, args);
    if (!made)
        return R::Fail(made.Error());
    return R::Ok(Adopt(std::move(made.Value())));
}

// Goes from an object to its class by the name the object reports, so it works only if a class is
// registered under exactly that name. A proxy reports its interface name, and AddInterface doesn't
// put that among the classes.
bridge::Result<bridge::RefId> DesktopBackend::ClassOf(bridge::RefId objectRef) {
    using R = bridge::Result<bridge::RefId>;
    std::shared_ptr<StandInObject> object = Resolve(objectRef);
    if (!object)
        return R::Fail("not an object reference");
    if (auto asClass = std::dynamic_pointer_cast<ClassObject>(object)) {
        return R::Fail("class " + asClass->cls->Name() + " is not an instance");
    }
    std::shared_ptr<StandInClass> cls;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_classes.find(object->ClassName());
        if (found != m_classes.end())
            cls = found->second;
    }
    if (!cls)
        return R::Fail(std::string(object->ClassName()) + " has no static methods");
    return R::Ok(Adopt(std::make_shared<ClassObject>(std::move(cls))));
}

bridge::Result<bridge::Returned> DesktopBackend::CallStatic(bridge::RefId classRef,
                                                            std::string_view method,
                                                            std::span<const bridge::Value> args,
                                                            bridge::ReturnKind kind) {
    std::shared_ptr<StandInClass> cls = ClassAt(classRef);
    if (!cls)
        return bridge::Result<bridge::Returned>::Fail("not a class reference");
    return cls->CallStatic(*this, method, args, kind);
}

bridge::Result<bridge::RefId> DesktopBackend::GetStaticObject(bridge::RefId classRef,
                                                              std::string_view field) {
    using R = bridge::Result<bridge::RefId>;
    std::shared_ptr<StandInClass> cls = ClassAt(classRef);
    if (!cls)
        return R::Fail("not a class reference");
    auto read = cls->GetStaticObject(*this, field);
    if (!read)
        return R::Fail(read.Error());
    // A field that reads as null succeeds with reference 0, since Adopt maps null to 0; only a
    // failed read is an error.
    return R::Ok(Adopt(std::move(read.Value())));
}

// The handle owns the ProxyObject but holds the app's proxy weakly, so keeping the handle doesn't
// keep the app's side alive.
bridge::Result<bridge::RefId> DesktopBackend::NewProxy(
    std::string_view interfaceName, std::weak_ptr<bridge::InterfaceProxy> target) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_interfaces.contains(interfaceName)) {
            return bridge::Result<bridge::RefId>::Fail("interface not found: " +
                                                       std::string(interfaceName));
        }
    }
    return bridge::Result<bridge::RefId>::Ok(
        Adopt(std::make_shared<ProxyObject>(std::string(interfaceName), std::move(target))));
}

std::string DesktopBackend::Describe(bridge::RefId ref) {
    std::shared_ptr<StandInObject> object = Resolve(ref);
    return object ? object->Describe() : "null";
}

// Does nothing for 0, an unknown handle or one already released. Other handles to the same object
// stay valid, as each holds its own share.
void DesktopBackend::Release(bridge::RefId ref) {
    std::shared_ptr<StandInObject> released;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_refs.find(ref);
        if (found == m_refs.end())
            return;
        // Moved out before the erase, which would otherwise drop the reference while the mutex is
        // held.
        released = std::move(found->second);
        m_refs.erase(found);
    }
    // The last reference to a stand-in may end it; that happens outside the lock.
}

}  // namespace desktop

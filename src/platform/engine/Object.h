#pragma once

#include <memory>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared by an object and every handle to it; the object clears it when it is destroyed.
struct Lifetime {
    Object* target;
};
}  // namespace detail

// Base of scene objects and components: anything a weak handle can point at.
class Object {
public:
    Object() : m_lifetime(std::make_shared<detail::Lifetime>(detail::Lifetime{this})) {}
    virtual ~Object() { m_lifetime->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<detail::Lifetime>& Lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<detail::Lifetime> m_lifetime;
};

// A weak handle: it never keeps its target alive and never dangles. After the target has been
// destroyed (at the end of the frame in which it was asked to be), it reports that it is gone.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {
        if (target)
            m_lifetime = static_cast<const Object*>(target)->Lifetime();
    }
    template <class U>
    requires std::is_base_of_v<T, U> Handle(const Handle<U>& other) : Handle(other.Get()) {}

    bool IsAlive() const { return m_lifetime && m_lifetime->target; }
    explicit operator bool() const { return IsAlive(); }

    T* Get() const { return IsAlive() ? static_cast<T*>(m_lifetime->target) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    void Reset() { m_lifetime.reset(); }

    // For code that holds the target only as an Object (its type checked by the caller).
    static Handle FromObject(const Object* object) {
        Handle handle;
        if (object)
            handle.m_lifetime = object->Lifetime();
        return handle;
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }

    const std::shared_ptr<detail::Lifetime>& Lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<detail::Lifetime> m_lifetime;
};

}  // namespace engine

#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace engine {

class GameObject;
class Component;
class FieldVisitor;

// A reference field's target, with its type erased so one visitor serves every component type.
class ReferenceSlot {
public:
    virtual ~ReferenceSlot() = default;
    // "GameObject", or the component type the field holds, for messages.
    virtual std::string_view TargetTypeName() const = 0;
    virtual Object* Current() const = 0;
    // Points the field at `object` (or at its component of the field's type). Null clears it.
    // Returns false when the object has no component of that type.
    virtual bool Assign(GameObject* object) = 0;
};

// A list field, with its element type erased.
class ListAccess {
public:
    virtual ~ListAccess() = default;
    virtual size_t Size() const = 0;
    virtual void Resize(size_t size) = 0;
    // Visits element `index` as the field with the empty name.
    virtual void VisitElement(size_t index, FieldVisitor& visitor) = 0;
};

// A click (or other) listener bound in the scene file to a named operation of a component.
struct PersistentCall {
    std::string target;     // object path
    std::string component;  // component type name
    std::string operation;  // operation name, as the component declares it
};

// The calls a scene binds to an event, resolved to callables when the scene loads.
class PersistentCalls {
public:
    const std::vector<PersistentCall>& Declared() const { return m_declared; }
    void SetDeclared(std::vector<PersistentCall> calls) { m_declared = std::move(calls); }
    void SetResolved(std::vector<std::function<void()>> calls) { m_resolved = std::move(calls); }
    void Invoke() const;
    // Whether one of the declared calls targets that component type and operation.
    bool Targets(std::string_view component, std::string_view operation) const;

private:
    std::vector<PersistentCall> m_declared;
    std::vector<std::function<void()>> m_resolved;
};

// Declares a component's serialized fields and bindable operations once. The same declaration
// binds the scene file, command-line overrides, reference lookups and persistent listeners.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Visit(std::string_view name, bool& value) = 0;
    virtual void Visit(std::string_view name, int& value) = 0;
    virtual void Visit(std::string_view name, float& value) = 0;
    virtual void Visit(std::string_view name, std::string& value) = 0;
    virtual void Visit(std::string_view name, Vec2& value) = 0;
    virtual void Visit(std::string_view name, Color& value) = 0;
    virtual void VisitEnum(std::string_view name, int& value,
                           std::span<const std::string_view> names) = 0;
    virtual void VisitReference(std::string_view name, ReferenceSlot& slot) = 0;
    virtual void VisitRecord(std::string_view name,
                             const std::function<void(FieldVisitor&)>& reflect) = 0;
    virtual void VisitList(std::string_view name, ListAccess& list) = 0;
    virtual void VisitCalls(std::string_view name, PersistentCalls& calls) = 0;
    // A public operation the scene may bind a listener to.
    virtual void Operation(std::string_view /*name*/, const std::function<void()>& /*invoke*/) {}

    template <class T>
    void Field(std::string_view name, T& value);
};

// Enumerations may name their values for the scene file by declaring, next to the enum,
//   constexpr std::array<std::string_view, N> EnumNames(MyEnum) { return {"A", "B"}; }
// in order of their numbers from 0. Without it, the scene gives numbers.
template <class E>
concept NamedEnum = requires(E e) {
    EnumNames(e);
};

template <class T>
concept Reflectable = requires(T& t, FieldVisitor& v) {
    t.Reflect(v);
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};

// Defined with GameObject, so this header needs only Object.
Object* AsObject(GameObject* object);
Object* FindComponentOf(GameObject* object, bool (*matches)(Object*));

template <class T>
class HandleSlot final : public ReferenceSlot {
public:
    explicit HandleSlot(Handle<T>& handle) : m_handle(handle) {}
    std::string_view TargetTypeName() const override {
        if constexpr (std::is_same_v<T, GameObject>) {
            return "GameObject";
        } else if constexpr (requires { T::StaticTypeName; }) {
            return T::StaticTypeName;
        } else {
            return "Component";
        }
    }
    Object* Current() const override { return m_handle.IsAlive() ? FromHandle() : nullptr; }
    bool Assign(GameObject* object) override {
        if (!object) {
            m_handle.Reset();
            return true;
        }
        Object* target = nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            target = AsObject(object);
        } else {
            target =
                FindComponentOf(object, [](Object* o) { return dynamic_cast<T*>(o) != nullptr; });
        }
        m_handle = Handle<T>::FromObject(target);
        return target != nullptr;
    }

private:
    Object* FromHandle() const {
        if constexpr (std::is_same_v<T, GameObject>) {
            return m_handle.Lifetime()->target;
        } else {
            return m_handle.Get();
        }
    }
    Handle<T>& m_handle;
};

template <class T>
class VectorAccess final : public ListAccess {
public:
    explicit VectorAccess(std::vector<T>& list) : m_list(list) {}
    size_t Size() const override { return m_list.size(); }
    void Resize(size_t size) override { m_list.resize(size); }
    void VisitElement(size_t index, FieldVisitor& visitor) override {
        visitor.Field(std::string_view{}, m_list[index]);
    }

private:
    std::vector<T>& m_list;
};

}  // namespace detail

template <class T>
void FieldVisitor::Field(std::string_view name, T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
                  std::is_same_v<T, Color>) {
        Visit(name, value);
    } else if constexpr (std::is_enum_v<T>) {
        int number = static_cast<int>(value);
        if constexpr (NamedEnum<T>) {
            static constexpr auto names = EnumNames(T{});
            VisitEnum(name, number, std::span<const std::string_view>(names.data(), names.size()));
        } else {
            VisitEnum(name, number, {});
        }
        value = static_cast<T>(number);
    } else if constexpr (detail::IsHandle<T>::value) {
        detail::HandleSlot<typename detail::IsHandle<T>::Target> slot(value);
        VisitReference(name, slot);
    } else if constexpr (detail::IsVector<T>::value) {
        detail::VectorAccess<typename T::value_type> access(value);
        VisitList(name, access);
    } else if constexpr (std::is_same_v<T, PersistentCalls>) {
        VisitCalls(name, value);
    } else if constexpr (Reflectable<T>) {
        VisitRecord(name, [&value](FieldVisitor& v) { value.Reflect(v); });
    } else {
        static_assert(sizeof(T) == 0, "this field type can't be serialized");
    }
}

}  // namespace engine

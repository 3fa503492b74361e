#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {

// Component types by name, for the scene file and the command line. Each type registers itself
// from its .cpp with ENGINE_REGISTER_COMPONENT.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static bool Register(std::string_view name, Factory factory);
    template <class T>
    static bool Register() {
        return Register(T::StaticTypeName, [] { return std::make_unique<T>(); });
    }
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool IsRegistered(std::string_view name);
    static std::vector<std::string> Names();

private:
    static std::map<std::string, Factory, std::less<>>& Table();
};

#define ENGINE_REGISTER_COMPONENT(Type)                     \
    [[maybe_unused]] static const bool s_registered##Type = \
        ::engine::ComponentRegistry::Register<Type>()

}  // namespace engine

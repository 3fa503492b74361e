/*
 * Maps component type names to factories in one shared table, which registration fills and Create
 * searches.
 */
#include "platform/engine/ComponentRegistry.h"

#include <cassert>

namespace engine {

std::map<std::string, ComponentRegistry::Factory, std::less<>>& ComponentRegistry::Table() {
    // Local to the function so that it exists before the first registration, whichever file's
    // static initializers run first.
    static std::map<std::string, Factory, std::less<>> table;
    return table;
}

bool ComponentRegistry::Register(std::string_view name, Factory factory) {
    // emplace leaves an existing entry alone: for a repeated name the first factory stays and,
    // with asserts compiled out, the caller gets false.
    auto [it, inserted] = Table().emplace(std::string(name), std::move(factory));
    assert(inserted && "ComponentRegistry: a component type name is registered twice");
    return inserted;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    auto it = Table().find(name);
    if (it == Table().end())
        return nullptr;
    return it->second();
}

bool ComponentRegistry::IsRegistered(std::string_view name) {
    return Table().contains(name);
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, factory] : Table())
        names.push_back(name);
    return names;
}

}  // namespace engine

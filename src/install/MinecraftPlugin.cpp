#include "install/MinecraftPlugin.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"

ENGINE_REGISTER_COMPONENT(MinecraftPlugin);

MinecraftPlugin* MinecraftPlugin::Instance() {
    if (!instance && !IsDestroying()) {
        auto& object = engine::Engine::Current().GetScene().CreateObject("AddonInstaller");
        instance = object.AddComponent<MinecraftPlugin>();
    }
    return instance.Get();
}

bool MinecraftPlugin::IsDestroying() { return isDestroyingRun == engine::Engine::Generation(); }

void MinecraftPlugin::OnDestroy() { isDestroyingRun = engine::Engine::Generation(); }

// The platform bridge lands with the installer work; until then these change nothing.
void MinecraftPlugin::SetCallbacks(std::function<void()>, std::function<void(std::string)>) {}
bool MinecraftPlugin::CheckMcpeInstalled() { return false; }
void MinecraftPlugin::AddModFromApp(const std::string&) {}
void MinecraftPlugin::AddModFromAppManually(const std::string&, const std::string&) {}

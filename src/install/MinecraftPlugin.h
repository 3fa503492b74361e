#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// The add-on installer: copies the add-on into the persistent add-on folder and talks to the
// app's platform plugin. Creates its own scene object on first use.
class MinecraftPlugin : public engine::Component {
    ENGINE_COMPONENT(MinecraftPlugin)

public:
    static MinecraftPlugin* Instance();

    void SetCallbacks(std::function<void()> onSuccess, std::function<void(std::string)> onError);
    bool CheckMcpeInstalled();
    void AddModFromApp(const std::string& modName);
    void AddModFromAppManually(const std::string& modName, const std::string& saveFileName);

protected:
    void OnDestroy() override;

private:
    static inline engine::Handle<MinecraftPlugin> instance;
    // Set when the component is destroyed, for the rest of the run (the engine's generation).
    static inline std::uint64_t isDestroyingRun = 0;
    static bool IsDestroying();
};

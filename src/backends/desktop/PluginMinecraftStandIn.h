#pragma once

// The app's Android plugin class "com.mcpe.mcplugin.PluginMinecraft" on the stand-in side.
// Supports, as static methods after "Init"(activity):
//  - "SetCallbacks"(proxy of "com.mcpe.mcplugin.McPluginCallback", or null to clear);
//  - "ApplyMod"(path, save-file name, authority): returns at once; on the plugin's own thread it
//    imports the archive into the game under the save-file name and then calls the proxy's
//    onSuccess, or onError with the reason (game not installed, unknown authority, an archive
//    that is not an add-on or is over one of the AddonLimits, too little free space, an I/O
//    error). The authority must be the app identifier followed by ".provider",
//    as the app's content provider declares it;
//  - "IsMcpeInstalled"(), "IsAppInstalled"(package) from a settable list, and
//    "OpenAppByName"(package), which logs what it would launch.
// Every call before "Init" fails, as the real plugin needs its context first.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/desktop/StandInClass.h"

namespace desktop {

class GameStandIn;
class WorkerThread;
class ProxyObject;
class ActivityObject;

struct ApplyModCall {
    std::string path;
    std::string saveFileName;
    std::string authority;
    friend bool operator==(const ApplyModCall&, const ApplyModCall&) = default;
};

class PluginMinecraftStandIn final : public StandInClass,
                                     public std::enable_shared_from_this<PluginMinecraftStandIn> {
public:
    static constexpr std::string_view kClassName = "com.mcpe.mcplugin.PluginMinecraft";
    static constexpr std::string_view kCallbackInterface = "com.mcpe.mcplugin.McPluginCallback";

    PluginMinecraftStandIn(std::shared_ptr<GameStandIn> game, std::shared_ptr<WorkerThread> thread,
                           std::vector<std::string> installedApps);

    bridge::Result<std::shared_ptr<StandInObject>> Construct(
        DesktopBackend& backend, std::span<const bridge::Value> args) override;

    std::vector<ApplyModCall> ApplyModCalls() const;
    std::vector<std::string> LaunchedApps() const;
    void SetInstalledApps(std::vector<std::string> packages);

private:
    using R = bridge::Result<bridge::Returned>;

    R Init(DesktopBackend& backend, std::span<const bridge::Value> args);
    R SetCallbacks(DesktopBackend& backend, std::span<const bridge::Value> args);
    R ApplyMod(std::span<const bridge::Value> args);
    R IsAppInstalled(std::span<const bridge::Value> args);
    R OpenAppByName(std::span<const bridge::Value> args);
    bool IsInitialized() const;
    // Runs on the plugin's thread.
    void Answer(const bridge::Result<void>& outcome) const;

    const std::shared_ptr<GameStandIn> m_game;
    const std::shared_ptr<WorkerThread> m_thread;

    mutable std::mutex m_mutex;
    std::shared_ptr<ActivityObject> m_activity;
    std::shared_ptr<ProxyObject> m_callbacks;
    std::vector<std::string> m_installedApps;
    std::vector<ApplyModCall> m_applyModCalls;
    std::vector<std::string> m_launched;
};

}  // namespace desktop

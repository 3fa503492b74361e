#pragma once

// The Android side of the app on the desktop: installs the desktop bridge backend with the
// stand-ins of the engine's player class, the app's plugin class, its content opener and the
// game. See each stand-in's header for what it supports. What an interrupted import left in the
// game's folder is swept when the bridge is made.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/GameStandIn.h"
#include "backends/desktop/PluginMinecraftStandIn.h"

namespace desktop {

class DesktopBackend;
class WorkerThread;
class ContentOpenerStandIn;

struct DesktopBridgeOptions {
    // The game's folder; the game counts as installed while it exists. Empty: `<persistent data
    // folder>/minecraft`, created when missing.
    std::filesystem::path minecraftDir = {};
    // The game counts as not installed whatever the folder holds.
    bool noMinecraft = false;
    // Package names the plugin's "IsAppInstalled" answers true for.
    std::vector<std::string> installedApps = {};
    // Shows what the game did with an add-on on screen (windowed runs); it is logged either way.
    bool showNotices = false;
    // The archive limits and free-space probe of the game; tests lower them.
    GameOptions game = {};
};

// The game's folder the options name; the default one is made here unless the game is off.
std::filesystem::path GameFolder(const DesktopBridgeOptions& options);
// The game's options, with notices shown on screen (through the frame loop) when asked for and
// none is set.
GameOptions WithNotices(GameOptions game, bool showNotices);

// Keeps the backend installed for its lifetime. Its destructor uninstalls it (if it is still the
// installed one) and stops the plugin's thread: a running import finishes, queued ones are
// dropped unanswered. Handles made meanwhile stay valid and release into the same backend.
class DesktopBridge {
public:
    explicit DesktopBridge(const DesktopBridgeOptions& options);
    ~DesktopBridge();
    DesktopBridge(const DesktopBridge&) = delete;
    DesktopBridge& operator=(const DesktopBridge&) = delete;

    const std::filesystem::path& MinecraftDir() const;
    void SetNoMinecraft(bool noMinecraft);
    void SetInstalledApps(std::vector<std::string> packages);

    // What the app asked of the stand-ins, in order.
    std::vector<ApplyModCall> ApplyModCalls() const;
    std::vector<std::string> OpenContentCalls() const;
    std::vector<std::string> LaunchedApps() const;

    // True once every import asked for has ended and its answer has been handed to the proxy.
    bool WaitUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The thread the plugin answers on.
    std::thread::id PluginThreadId() const;

    DesktopBackend& Backend() const { return *m_backend; }

private:
    std::shared_ptr<DesktopBackend> m_backend;
    std::shared_ptr<GameStandIn> m_game;
    std::shared_ptr<WorkerThread> m_thread;
    std::shared_ptr<PluginMinecraftStandIn> m_plugin;
    std::shared_ptr<ContentOpenerStandIn> m_opener;
};

// For main(): installs the desktop backend until the returned object is destroyed.
[[nodiscard]] std::unique_ptr<DesktopBridge> InstallDesktopBridge(
    const DesktopBridgeOptions& options);

}  // namespace desktop

#include "backends/desktop/DesktopBridge.h"

#include <system_error>

#include "backends/desktop/ContentOpenerStandIn.h"
#include "backends/desktop/DesktopBackend.h"
#include "backends/desktop/GameNoticeView.h"
#include "backends/desktop/GameStandIn.h"
#include "backends/desktop/PlayerStandIn.h"
#include "backends/desktop/WorkerThread.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"

namespace desktop {

// A folder named in the options is returned as it is and never created here. For the default one a
// failed creation is just logged, and the path is returned all the same.
std::filesystem::path GameFolder(const DesktopBridgeOptions& options) {
    if (!options.minecraftDir.empty())
        return options.minecraftDir;
    std::filesystem::path folder =
        std::filesystem::path(engine::Application::PersistentDataPath()) / "minecraft";
    if (!options.noMinecraft) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            engine::Log::Warning("The game's folder " + folder.string() +
                                 " can't be created: " + error.message());
        }
    }
    return folder;
}

GameOptions WithNotices(GameOptions game, bool showNotices) {
    if (showNotices && !game.notices) {
        // The game's thread hands the notice to the frame loop, which owns the screen.
        game.notices = [](const GameNotice& notice) {
            // Copies the notice into the posted job, because the reference may be gone by the time
            // the frame loop runs it.
            engine::MainThreadQueue::Post([notice] { GameNoticeView::Show(notice); });
        };
    }
    return game;
}

// Members are initialized in the order the header declares them. The plugin and the opener copy
// the game and thread pointers, so those two must stay declared first.
DesktopBridge::DesktopBridge(const DesktopBridgeOptions& options)
    : m_backend(std::make_shared<DesktopBackend>()),
      m_game(std::make_shared<GameStandIn>(GameFolder(options), options.noMinecraft,
                                           WithNotices(options.game, options.showNotices))),
      m_thread(std::make_shared<WorkerThread>()),
      m_plugin(std::make_shared<PluginMinecraftStandIn>(m_game, m_thread, options.installedApps)),
      m_opener(std::make_shared<ContentOpenerStandIn>(m_game, m_thread)) {
    m_backend->AddClass(std::make_shared<PlayerStandIn>());
    m_backend->AddClass(m_plugin);
    m_backend->AddInterface(std::string(PluginMinecraftStandIn::kCallbackInterface));
    m_backend->AddClass(m_opener);
    // Installed only after the classes and the interface are registered, so a lookup through the
    // bridge can't miss them.
    bridge::SetBackend(m_backend);
    if (int swept = m_game->SweepLeftovers(); swept > 0) {
        engine::Log::Info("Minecraft: cleared " + std::to_string(swept) +
                          " leftovers of interrupted imports in " + m_game->Folder().string());
    }
}

DesktopBridge::~DesktopBridge() {
    // If a second bridge was made while this one lived, its backend is the installed one and must
    // stay.
    if (bridge::GetBackend() == m_backend)
        bridge::SetBackend(nullptr);
    // Comes after the uninstall, so code that asks for the backend from then on doesn't get this
    // one while its thread is stopping.
    m_thread->Shutdown();
}

const std::filesystem::path& DesktopBridge::MinecraftDir() const {
    return m_game->Folder();
}

void DesktopBridge::SetNoMinecraft(bool noMinecraft) {
    m_game->SetSwitchedOff(noMinecraft);
}

void DesktopBridge::SetInstalledApps(std::vector<std::string> packages) {
    m_plugin->SetInstalledApps(std::move(packages));
}

std::vector<ApplyModCall> DesktopBridge::ApplyModCalls() const {
    return m_plugin->ApplyModCalls();
}

std::vector<std::string> DesktopBridge::OpenContentCalls() const {
    return m_opener->OpenedPaths();
}

std::vector<std::string> DesktopBridge::LaunchedApps() const {
    return m_plugin->LaunchedApps();
}

bool DesktopBridge::WaitUntilIdle(std::chrono::milliseconds limit) {
    return m_thread->WaitUntilIdle(limit);
}

std::thread::id DesktopBridge::PluginThreadId() const {
    return m_thread->Id();
}

std::unique_ptr<DesktopBridge> InstallDesktopBridge(const DesktopBridgeOptions& options) {
    return std::make_unique<DesktopBridge>(options);
}

}  // namespace desktop

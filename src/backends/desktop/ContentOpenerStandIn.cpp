/*
 * Takes a path the app wants opened, notes it, and leaves the import to the game's thread.
 * OpenContent runs on the caller's thread and fails only for a missing activity or a null path;
 * whatever happens to the import later reaches the log, not the caller. The list of opened paths
 * is shared between callers and OpenedPaths, so both take the mutex.
 */
#include "backends/desktop/ContentOpenerStandIn.h"

#include <filesystem>

#include "backends/desktop/DesktopBackend.h"
#include "backends/desktop/GameStandIn.h"
#include "backends/desktop/PlayerStandIn.h"
#include "backends/desktop/WorkerThread.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/Log.h"

namespace desktop {

ContentOpenerStandIn::ContentOpenerStandIn(std::shared_ptr<GameStandIn> game,
                                           std::shared_ptr<WorkerThread> thread)
    : StandInClass(std::string(kClassName)), m_game(std::move(game)), m_thread(std::move(thread)) {
    DefineStatic("OpenContent", bridge::ReturnKind::Void, {Param::Object, Param::String},
                 [this](DesktopBackend& b, auto args) { return OpenContent(b, args); });
}

bridge::Result<bridge::Returned> ContentOpenerStandIn::OpenContent(
    DesktopBackend& backend, std::span<const bridge::Value> args) {
    using R = bridge::Result<bridge::Returned>;
    if (!backend.ResolveAs<ActivityObject>(args[0])) {
        return R::Fail(Fault("OpenContent", "needs the current activity"));
    }
    const auto* path = std::get_if<std::string>(&args[1]);
    if (!path)
        return R::Fail(Fault("OpenContent", "null path"));
    {
        std::lock_guard lock(m_mutex);
        // Noted before the installed check, so a path that no app can open is listed too.
        m_opened.push_back(*path);
    }
    const std::string file = std::filesystem::path(*path).filename().string();
    if (!m_game->IsInstalled()) {
        engine::Log::Warning("ContentOpener: no app can open " + *path);
        m_game->Notify({false, "No app can open " + file, ""});
        return R::Ok({});
    }
    // Made on the calling thread, before the post, so the work already counts as pending when this
    // call returns. The job's copy keeps the scope until the job is destroyed.
    auto pending = std::make_shared<engine::ExternalWork::Scope>();
    // The job captures the game and both strings by value and not this object, so it doesn't
    // depend on the opener's lifetime.
    m_thread->Post([game = m_game, pending, path = *path, file] {
        auto imported = game->Import(path, "");
        if (imported) {
            engine::Log::Info("Minecraft: imported " + file + ": " + imported.Value().Places());
        } else {
            engine::Log::Warning("Minecraft: could not import " + file + ": " + imported.Error());
        }
    });
    return R::Ok({});
}

std::vector<std::string> ContentOpenerStandIn::OpenedPaths() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

}  // namespace desktop

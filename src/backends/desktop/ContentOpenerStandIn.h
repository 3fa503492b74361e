#pragma once

// The app's content-opener class on the stand-in side. Supports the static
// "OpenContent"(activity, path): it returns at once and, as the phone would hand the file to the
// game, imports it on the game's thread under the file's name without its extension. Nothing is
// reported back; the outcome is logged, and shown where the game shows notices. Without the game
// no app can open the file: a warning, and a notice saying so.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/desktop/StandInClass.h"

namespace desktop {

class GameStandIn;
class WorkerThread;

class ContentOpenerStandIn final : public StandInClass {
public:
    static constexpr std::string_view kClassName = "com.addonshowcase.ContentOpener";

    ContentOpenerStandIn(std::shared_ptr<GameStandIn> game, std::shared_ptr<WorkerThread> thread);

    std::vector<std::string> OpenedPaths() const;

private:
    bridge::Result<bridge::Returned> OpenContent(DesktopBackend& backend,
                                                 std::span<const bridge::Value> args);

    const std::shared_ptr<GameStandIn> m_game;
    const std::shared_ptr<WorkerThread> m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_opened;
};

}  // namespace desktop

#pragma once

// The game on this machine, as a folder. Supports:
//  - "installed" while the folder exists and the game is not switched off (--no-minecraft);
//  - importing an add-on archive: its packs land in `<folder>/<install name>/<pack folder>/`,
//    replacing a previous import under that name only once the new one is complete.
// An install name must be a plain file name (no "/", not "." or ".."); an empty one takes the
// archive's file name without its extension.

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/bridge/BridgeResult.h"

namespace desktop {

class GameStandIn {
public:
    GameStandIn(std::filesystem::path folder, bool switchedOff)
        : m_folder(std::move(folder)), m_switchedOff(switchedOff) {}

    const std::filesystem::path& Folder() const { return m_folder; }
    bool IsInstalled() const;
    void SetSwitchedOff(bool off) { m_switchedOff.store(off, std::memory_order_relaxed); }

    // Blocks while it unpacks; returns the folder the packs went to. One import at a time.
    bridge::Result<std::filesystem::path> Import(const std::filesystem::path& archive,
                                                 std::string installName) const;

private:
    const std::filesystem::path m_folder;
    std::atomic<bool> m_switchedOff;
};

}  // namespace desktop

#pragma once

// The game on this machine, as a folder. Supports:
//  - "installed" while the folder exists and the game is not switched off (--no-minecraft);
//  - importing an add-on archive (pack folders and pack archives inside it, see AddonArchive),
//    checked against AddonLimits and the folder's free space before a pack file is written; its
//    pack archives are copied into the import's staging folder to be read. Each pack lands in
//    `<folder>/<kind>/<uuid>/` (kind "behavior_packs", "resource_packs", ...), so a pack imported
//    again, by either install path and under any name, replaces its earlier import: the game knows
//    packs by their manifest's uuid. The packs of one archive replace their earlier imports
//    together, once all of them are complete;
//  - a sweep of what an interrupted import left behind (see SweepLeftovers);
//  - a notice of each outcome, as the game shows its user, when a sink is given.
// An install name must be a plain file name (no "/", not "." or ".."); an empty one takes the
// archive's file name without its extension. It names the import in what is reported.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/AddonLimits.h"
#include "platform/bridge/BridgeResult.h"

namespace desktop {

struct ImportedPack {
    std::string name;
    std::string uuid;
    std::string kind;
    std::filesystem::path folder;
    bool replaced = false;  // an earlier import of the same pack was there
};

struct ImportOutcome {
    std::string installName;
    std::vector<ImportedPack> packs;
    // "<pack name> imported into the game": each pack name once, in the archive's order.
    std::string Summary() const;
    // Each pack's name and where it went, relative to the game's folder, for the log:
    // "<name> (resource_packs/<uuid>, replaced)".
    std::string Places() const;
};

// What the game shows after an import (or what the phone shows when no app takes the file).
struct GameNotice {
    bool ok = false;
    std::string text;
    std::string detail;
};

// The free space of the file system `folder` is on (statvfs), or nothing.
std::optional<std::uint64_t> FileSystemFreeSpace(const std::filesystem::path& folder);

struct GameOptions {
    AddonLimits limits;
    // Bytes free for the game's folder; nothing when it can't be told. Empty: the file system's.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeSpace;
    // Called on the thread that imports. Empty: nothing is shown.
    std::function<void(const GameNotice&)> notices;
};

class GameStandIn {
public:
    GameStandIn(std::filesystem::path folder, bool switchedOff, GameOptions options = {});

    const std::filesystem::path& Folder() const { return m_folder; }
    bool IsInstalled() const;
    void SetSwitchedOff(bool off) { m_switchedOff.store(off, std::memory_order_relaxed); }

    // Blocks while it unpacks. One import at a time. Raises a notice of its outcome, unless the
    // game is not there to show one.
    bridge::Result<ImportOutcome> Import(const std::filesystem::path& archive,
                                         std::string installName) const;
    void Notify(const GameNotice& notice) const;

    // Call before the first import. Undoes what an interrupted import left: removes its staging
    // folder (`.import-N`) and a finished import's journal (`.done-N`); with an unfinished
    // journal (`.previous-N`) it puts back every earlier import the journal holds and removes
    // the packs that had none, so the game has all of the old packs again. In the older layout
    // it removes `.NAME.import-N` and puts `.NAME.previous-N` back at NAME if that is empty.
    // Only folders of these names, never links; returns how many it found.
    int SweepLeftovers() const;

private:
    const std::filesystem::path m_folder;
    std::atomic<bool> m_switchedOff;
    const GameOptions m_options;
};

}  // namespace desktop

#pragma once

// An add-on archive as the game stand-in reads it: a zip file holding one or more packs, each a
// folder with a manifest.json at its top (or the archive's root, for a single pack).
// Supports: stored and deflated entries, folders of any depth, several packs per archive.
// Checks: the file is readable, is a consistent zip, holds at least one pack manifest that is a
// JSON object with "header" and a non-empty "modules" list, and no entry name is absolute or
// has a ".." part (libzip itself accepts such names). Entries outside every pack are ignored.
// Not supported: packs nested as archives inside the archive, encrypted entries.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/BridgeResult.h"

namespace desktop {

struct AddonPack {
    std::string root;    // the pack's folder inside the archive; empty for the archive's root
    std::string folder;  // the folder it unpacks to: `root`, or the archive's stem for the root
    std::string type;    // the first module's type, e.g. "data" or "resources"
};

class AddonArchive {
public:
    // Fails with a reason that names the file: not readable, not an archive, no pack manifest,
    // a manifest that is not one, or an entry whose path would leave the target folder.
    static bridge::Result<AddonArchive> Open(const std::filesystem::path& path);

    AddonArchive(AddonArchive&&) noexcept;
    AddonArchive& operator=(AddonArchive&&) noexcept;
    ~AddonArchive();

    const std::vector<AddonPack>& Packs() const { return m_packs; }
    // Writes every pack into `folder` (which must exist) as `folder/<pack folder>/...`.
    // On failure, what was written so far stays; callers unpack into a folder of their own.
    bridge::Result<void> ExtractPacks(const std::filesystem::path& folder) const;

    // A relative path that stays below the folder it is joined to.
    static bool IsSafeEntryName(std::string_view name);

private:
    struct Archive;
    explicit AddonArchive(std::unique_ptr<Archive> archive);

    std::unique_ptr<Archive> m_archive;
    std::vector<AddonPack> m_packs;
};

}  // namespace desktop

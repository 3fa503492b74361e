#pragma once

// An add-on archive as the game stand-in reads it: a zip file holding one or more packs, each a
// folder with a manifest.json at its top (or the archive's root, for a single pack).
// Supports: stored and deflated entries, folders of any depth up to the limits, several packs.
// Checks, before anything is unpacked (AddonLimits gives every bound): the file is a readable
// regular file of bounded size whose central directory is small enough to read; it is a
// consistent zip; no entry name is absolute, has a ".." part (libzip itself accepts such names)
// or is too long or deep; no entry, and not the whole, inflates past the size or ratio bounds;
// every pack's manifest is small and a JSON object with "header" (whose "uuid" is a UUID) and a
// non-empty "modules" list of a known pack type; no two packs share a UUID. While unpacking, an
// entry that inflates past its declared size stops the unpack, and so does the time bound.
// Entries outside every pack are ignored.
// Not supported: packs nested as archives inside the archive, encrypted entries.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/AddonLimits.h"
#include "platform/bridge/BridgeResult.h"

namespace desktop {

struct AddonPack {
    std::string root;  // the pack's folder inside the archive; empty for the archive's root
    std::string uuid;  // the manifest's header uuid, lower case: the game's identity of the pack
    std::string name;  // the name the game shows for it
    std::string type;  // the first module's type, e.g. "data" or "resources"
    std::string kind;  // the game's folder for packs of that type, e.g. "behavior_packs"
};

// What a pack manifest says, as far as the game needs it.
struct PackManifest {
    std::string uuid;
    std::string name;
    std::string type;
    std::string kind;
};

class AddonArchive {
public:
    // Fails with a reason that names the file and what was over which bound.
    static bridge::Result<AddonArchive> Open(const std::filesystem::path& path,
                                             const AddonLimits& limits = {});

    AddonArchive(AddonArchive&&) noexcept;
    AddonArchive& operator=(AddonArchive&&) noexcept;
    ~AddonArchive();

    const std::vector<AddonPack>& Packs() const { return m_packs; }
    // Over every entry, as the archive declares them: what an unpack may write at most.
    std::uint64_t EntryCount() const { return m_entryCount; }
    std::uint64_t UnpackedBytes() const { return m_unpackedBytes; }

    // Writes every pack into `folder` (which must exist) as `folder/<kind>/<uuid>/...`, within
    // the time bound of the limits it was opened with. On failure, what was written so far stays;
    // callers unpack into a folder of their own.
    bridge::Result<void> ExtractPacks(const std::filesystem::path& folder) const;

    // A relative path that stays below the folder it is joined to.
    static bool IsSafeEntryName(std::string_view name);
    // The manifest's text, already within its size bound.
    static bridge::Result<PackManifest> ParseManifest(std::string_view text, int maxDepth);

private:
    struct Archive;
    explicit AddonArchive(std::unique_ptr<Archive> archive);

    std::unique_ptr<Archive> m_archive;
    std::vector<AddonPack> m_packs;
    std::uint64_t m_entryCount = 0;
    std::uint64_t m_unpackedBytes = 0;
};

}  // namespace desktop

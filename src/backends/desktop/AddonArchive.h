#pragma once

// An add-on archive as the game stand-in reads it: a zip file holding one or more packs, each a
// folder with a manifest.json at its top (or the archive's root, for a single pack), and pack
// archives (".mcpack" entries) one level deep, each read the same way.
// Supports: stored and deflated entries, zip64 archives and archives written to a pipe (data
// descriptors), folders of any depth up to the limits, several packs, pack archives beside pack
// folders; manifests of every format version, with a byte order mark and CRLF line ends; names
// flagged as UTF-8, plain UTF-8, and the DOS code pages of Windows' own zip (see DecodeName);
// archives made on a Mac, whose "__MACOSX" folder and ".DS_Store" files are no pack content.
// Checks, before anything is unpacked (AddonLimits gives every bound, counted over the archive
// and its pack archives together): each file is a readable regular file of bounded size whose
// central directory is small enough to read; it is a zip; no two entries share a name; every
// entry name is a relative path of plain parts (see IsSafeEntryName) that is not too long or
// deep; no entry, and not the whole, declares more than deflate can give; every pack's manifest
// is small and a JSON object with "header" (whose "uuid" is a UUID) and a non-empty "modules"
// list of a known pack type; no two packs share a UUID. While unpacking, an entry that inflates
// past its declared size stops the unpack, and so does the time bound, counted from the open.
// Entries outside every pack are ignored.
// Refused by name: encrypted entries, compression methods other than store and deflate, pack
// archives inside pack archives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/AddonLimits.h"
#include "platform/bridge/BridgeResult.h"

namespace desktop {

// A pack another one needs: by uuid, or by a script module's name.
struct PackDependency {
    std::string uuid;
    std::string moduleName;
    std::string version;  // "1.0.0", as written or from [1, 0, 0]; empty if absent
};

// What a pack manifest says, as far as the game and a showcase need it.
struct PackManifest {
    std::string uuid;  // the manifest's header uuid, lower case: the game's identity of the pack
    std::string name;  // as written; a language-file key until AddonArchive looks it up
    std::string type;  // the first module's type, e.g. "data" or "resources"
    std::string kind;  // the game's folder for packs of that type, e.g. "behavior_packs"
    int formatVersion = 0;  // 0 when absent
    std::string version;
    std::string minEngineVersion;
    std::string description;
    std::vector<PackDependency> dependencies;
};

struct AddonPack : PackManifest {
    std::string archive;  // the pack archive entry it is in, e.g. "RP.mcpack"; empty for the file
    std::string root;     // the pack's folder inside that archive; empty for its root
    std::string icon;     // "pack_icon.png" when the pack has one at its top, else empty
};

class AddonArchive {
public:
    // Fails with a reason that names the file (and the pack archive) and what was over which
    // bound. Pack archives are copied into `scratch` to be read (empty: a temporary folder of the
    // archive's own, removed with it); nothing else is written.
    static bridge::Result<AddonArchive> Open(const std::filesystem::path& path,
                                             const AddonLimits& limits = {},
                                             const std::filesystem::path& scratch = {});

    AddonArchive(AddonArchive&&) noexcept;
    AddonArchive& operator=(AddonArchive&&) noexcept;
    ~AddonArchive();

    // In the archive's order: pack folders, then each pack archive's packs.
    const std::vector<AddonPack>& Packs() const { return m_packs; }
    // Over every entry of the archive and its pack archives, as they declare them: what an
    // unpack may write at most, copies of the pack archives included.
    std::uint64_t EntryCount() const { return m_entryCount; }
    std::uint64_t UnpackedBytes() const { return m_unpackedBytes; }

    // Writes every pack into `folder` (which must exist) as `folder/<kind>/<uuid>/...`, within
    // the time bound of the limits it was opened with. On failure, what was written so far stays;
    // callers unpack into a folder of their own.
    bridge::Result<void> ExtractPacks(const std::filesystem::path& folder) const;

    // One file of a pack, e.g. its icon, if it declares at most `limit` bytes.
    bridge::Result<std::string> ReadPackFile(const AddonPack& pack, std::string_view relative,
                                             std::uint64_t limit) const;

    // A relative path of plain parts: split on '/', no part is empty (but for a folder's
    // trailing '/'), ".", "..", a drive ("C:"), or holds a backslash or a control byte.
    static bool IsSafeEntryName(std::string_view name);
    // An entry name as UTF-8: `raw` as stored; `flagged` when the archive marks it UTF-8.
    // Unflagged bytes that are not UTF-8 come from a DOS code page: 866 when every byte past
    // ASCII is a Cyrillic letter there, else 437. Nothing for flagged bytes that are not UTF-8.
    static std::optional<std::string> DecodeName(std::string_view raw, bool flagged);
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

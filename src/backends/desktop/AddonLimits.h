#pragma once

// What an add-on archive may be, as the game stand-in checks it before it writes anything. Each
// bound sits far above what a real add-on needs (a few packs of megabytes, some thousands of
// files, manifests of a few kilobytes) and far below what would exhaust memory, disk or patience.
// Tests lower them to reach each check with a small archive.

#include <chrono>
#include <cstdint>

namespace desktop {

struct AddonLimits {
    static constexpr std::uint64_t kMiB = 1024 * 1024;

    // The app's own copy of the add-on is read through a web request capped at the same size.
    std::uint64_t archiveBytes = 512 * kMiB;
    // The most a zip holds without its 64-bit extension; the zip library keeps every entry of the
    // central directory in memory, so both are checked before it reads the directory. These and
    // the bounds below count an archive and the pack archives inside it together.
    std::uint64_t entries = 65535;
    std::uint64_t centralDirectoryBytes = 32 * kMiB;

    // Android's limits for a file name part; the whole name and the depth stay well inside a path.
    std::uint64_t nameBytes = 512;
    std::uint64_t namePartBytes = 255;
    std::uint64_t nameParts = 32;

    // Deflate gives at most about 1032:1 (a run of one byte), so this refuses only an entry, or
    // an archive, that declares more than its data can hold: an early refusal of a lie, not a
    // bound on content (an HD texture reaches 300:1). What bounds memory and disk is that each
    // entry is streamed and stopped at its declared size, and the declared sizes are bounded
    // below and checked against the free space. Small entries and archives are never refused for
    // their ratio.
    std::uint64_t inflateRatio = 1032;
    std::uint64_t ratioFloorBytes = 1 * kMiB;
    std::uint64_t unpackedBytes = 1024 * kMiB;

    std::uint64_t packs = 32;
    // Manifests and the language file a pack's name comes from are kilobytes.
    std::uint64_t manifestBytes = 64 * 1024;
    int manifestDepth = 16;

    // Free space the import leaves: the archive's declared sizes, a block per entry, a reserve.
    std::uint64_t blockBytes = 4096;
    std::uint64_t freeSpaceReserveBytes = 16 * kMiB;

    // A slow disk ends an import with an answer rather than a saving popup that never goes.
    std::chrono::milliseconds importTime = std::chrono::seconds(120);
};

}  // namespace desktop

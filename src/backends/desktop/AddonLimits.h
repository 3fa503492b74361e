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
    // central directory in memory, so both are checked before it reads the directory.
    std::uint64_t entries = 65535;
    std::uint64_t centralDirectoryBytes = 32 * kMiB;

    // Android's limits for a file name part; the whole name and the depth stay well inside a path.
    std::uint64_t nameBytes = 512;
    std::uint64_t namePartBytes = 255;
    std::uint64_t nameParts = 32;

    // Deflate reaches about 1000:1 on runs of one byte; real content stays below 20:1. Entries and
    // archives smaller than the floor are never refused for their ratio.
    std::uint64_t inflateRatio = 200;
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

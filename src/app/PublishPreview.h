#pragma once

// `publish preview`: the app in a window on a showcase, started again whenever a file of the
// showcase's folder changes. Each start is a fresh process of this binary: the app keeps state
// in process-wide places (the localization tables, the picture cache, the ad networks, a Java VM
// that can't be started twice in one process), and only a new process is sure to start clean
// however the last run ended, a crash included.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace publish {

// What a folder holds, to tell a change: every regular file's modification time and size.
struct FolderSnapshot {
    struct Entry {
        std::int64_t modified = 0;  // nanoseconds
        std::uintmax_t size = 0;
        bool operator==(const Entry&) const = default;
    };
    std::map<std::string, Entry> files;  // relative path
    bool truncated = false;              // over a limit: the rest is not watched
    bool operator==(const FolderSnapshot& o) const { return files == o.files; }
};

struct SnapshotLimits {
    // A showcase holds tens of files; a folder of thousands is a mistake, not a showcase.
    std::size_t maxEntries = 4096;
    int maxDepth = 8;
};

// Links are not followed, so a link to a large tree costs nothing.
FolderSnapshot SnapshotFolder(const std::filesystem::path& folder,
                              const SnapshotLimits& limits = {});

struct PreviewOptions {
    std::filesystem::path folder;  // watched
    std::string executable;        // this binary
    // Makes the app's arguments for a start (the showcase bundled afresh); false with `error`
    // when the showcase can't run as it is: the preview then waits for the next change.
    std::function<bool(std::vector<std::string>& args, std::string& error)> prepare;
    std::chrono::milliseconds poll{250};
    // A change is taken once the folder has stayed the same this long: editors save in steps.
    std::chrono::milliseconds settle{300};
    // Ends the preview after this long (tests); none: until the window is closed or a signal.
    std::optional<std::chrono::milliseconds> runFor;
};

// Runs until the app's window is closed (its exit status), SIGINT/SIGTERM (0), or runFor.
int RunPreview(const PreviewOptions& options);

}  // namespace publish

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

// File access that reports failure by return value and never throws; the caller decides what to
// log. Where an `error` out-parameter is given, it receives the OS error on failure.
class Files {
public:
    // True for a regular file (following symlinks), false for folders and missing paths.
    static bool Exists(const std::filesystem::path& path);
    static bool DirectoryExists(const std::filesystem::path& path);

    // True when no file is left at `path`, including when there was none. Refuses folders.
    static bool Delete(const std::filesystem::path& path, std::error_code* error = nullptr);

    // Creates the folder and any missing parents; true if it exists afterwards.
    static bool CreateDirectory(const std::filesystem::path& path,
                                std::error_code* error = nullptr);

    // Reads only a regular file (after symlinks): a folder fails with is_a_directory, a FIFO, a
    // device or a socket with NotRegularFile(), without ever waiting on it. A file of more than
    // `maxBytes` fails with file_too_large, and no more than that is read.
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::filesystem::path& path,
                                                                 std::error_code* error = nullptr,
                                                                 std::size_t maxBytes = SIZE_MAX);

    // The bytes as text, without a copy; valid while `bytes` is.
    static std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

    // The error of a read refused because the path is not a regular file or folder.
    static std::error_code NotRegularFile();

    // Opens `path` for writing as a regular file, creating it if missing (mode 0666 less the
    // umask), without truncating it. Anything else there (a FIFO, a device, a folder, or a link to
    // one) is refused at once with NotRegularFile(): opening a FIFO would wait for a reader for
    // good. Returns the descriptor, or -1 with `error` set.
    static int OpenRegularFileForWriting(const std::filesystem::path& path, bool append,
                                         std::error_code* error = nullptr);

    // Replaces the file in place; the parent folder must exist, and the path must be a regular
    // file or nothing (as OpenRegularFileForWriting). A failed write removes the regular
    // file it had truncated; a file it can't open stays as it was. A crash can leave it half
    // written.
    static bool WriteAllBytes(const std::filesystem::path& path,
                              const std::vector<std::uint8_t>& bytes,
                              std::error_code* error = nullptr);

    // Writes `<path>.tmp-<random>` beside the target, syncs it to disk and renames it over the
    // target, so readers (and the file after a crash) see either the old or the new content in
    // full. The temporary file is removed on failure; only a crash mid-write can leave one behind.
    static bool WriteAllBytesAtomic(const std::filesystem::path& path,
                                    const std::vector<std::uint8_t>& bytes,
                                    std::error_code* error = nullptr);

    // The entries of `folder`, read up to its end or to the first error, which goes to `error`:
    // the range-for form of directory_iterator throws from its increment, error_code or not.
    static std::vector<std::filesystem::directory_entry> ListFolder(
        const std::filesystem::path& folder, std::error_code& error);

    // The name of a temporary copy of `path` written beside it: `<path>.tmp-<16 hex digits>`.
    static std::filesystem::path TemporarySibling(const std::filesystem::path& path);
    // Removes the regular files in `folder` named as TemporarySibling names them: those of the
    // file `name`, or of any file when `name` is empty. Only for a start-up sweep, before
    // anything writes there. Returns how many it removed.
    static int RemoveTemporarySiblings(const std::filesystem::path& folder,
                                       std::string_view name = {});
};

}  // namespace engine

/*
 * Reads, writes, lists and removes files through POSIX calls and std::filesystem, reporting
 * failure by return value and error_code. Reading and in-place writing open the path first and
 * then check the type of what was actually opened, so a path that changes in between can't mislead
 * them. FileDescriptor owns each descriptor, and Fail fills the optional error and supplies the
 * false that callers return. The atomic write goes through a temporary file whose name format is
 * shared with the sweep that later removes leftovers.
 */
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Must be read straight after the failing call, before another one changes errno. The generic
// category lets callers compare the result with std::errc values.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

bool Fail(std::error_code* error, std::error_code code) {
    if (error)
        *error = code;
    return false;
}

// A category of its own gives the refusal a readable message, since no errno value stands for it
// here.
class NotRegularFileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "files"; }
    std::string message(int) const override { return "not a regular file"; }
};

// Closes on scope exit so every early return releases the descriptor.
class FileDescriptor {
public:
    // Takes ownership. A negative value from a failed open is accepted and never closed by the
    // destructor.
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor to the caller, who must close it.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // close() can report a deferred write error, so callers that wrote must check it.
    std::error_code Close() {
        int fd = m_fd;
        // Cleared before closing, so the destructor can't close the same number again, which by
        // then might belong to another file.
        m_fd = -1;
        if (::close(fd) != 0)
            return LastError();
        return {};
    }

private:
    int m_fd;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        // O_CLOEXEC keeps programs started by this process from inheriting the descriptor. The
        // mode matters only together with O_CREAT.
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::error_code WriteFully(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    // write may take only part of the data: if 4 of 10 bytes are accepted, the next call offers
    // the remaining 6 from offset 4.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

constexpr std::string_view kTemporaryMark = ".tmp-";
// Must match the width printed by RandomSuffix, or the sweep would no longer recognise the
// temporary files.
constexpr size_t kSuffixDigits = 16;

std::string RandomSuffix() {
    std::random_device device;
    std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    // 16 digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Makes the rename itself survive a power cut; a failure here does not undo the write.
void SyncDirectory(const fs::path& directory) {
    // A bare file name such as "save.dat" has an empty parent path, which means the current
    // folder.
    FileDescriptor fd(
        OpenRetrying(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd.IsOpen())
        ::fsync(fd.Get());
}

}  // namespace

bool Files::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Files::Delete(const fs::path& path, std::error_code* error) {
    std::error_code ec;
    // Looks at a link itself, not its target: a dangling link is not taken for a missing file, and
    // a link to a folder is removed as a link.
    auto status = fs::symlink_status(path, ec);
    // Tested before ec, because a missing path can set ec too and counts as success here.
    if (status.type() == fs::file_type::not_found)
        return true;
    if (ec)
        return Fail(error, ec);
    if (status.type() == fs::file_type::directory)
        return Fail(error, std::make_error_code(std::errc::is_a_directory));
    fs::remove(path, ec);
    if (ec)
        return Fail(error, ec);
    return true;
}

bool Files::CreateDirectory(const fs::path& path, std::error_code* error) {
    std::error_code ec;
    // The returned bool is ignored because it is also false when the folder was already there; the
    // check below decides.
    fs::create_directories(path, ec);
    if (ec)
        return Fail(error, ec);
    if (!fs::is_directory(path, ec))
        return Fail(error, ec ? ec : std::make_error_code(std::errc::not_a_directory));
    return true;
}

std::error_code Files::NotRegularFile() {
    // Categories compare by address, so a single instance keeps these codes equal to each other.
    // The value is 1 because 0 would read as no error.
    static const NotRegularFileCategory category;
    return {1, category};
}

std::optional<std::vector<std::uint8_t>> Files::ReadAllBytes(const fs::path& path,
                                                             std::error_code* error,
                                                             std::size_t maxBytes) {
    // Non-blocking, so opening a FIFO with no writer returns at once instead of waiting for one.
    FileDescriptor fd(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen()) {
        Fail(error, LastError());
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        Fail(error, LastError());
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        Fail(error, std::make_error_code(std::errc::is_a_directory));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(error, NotRegularFile());
        return std::nullopt;
    }
    // Refuses an oversized file before any of it is read.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        Fail(error, std::make_error_code(std::errc::file_too_large));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[64 * 1024];
    // Reads until end of file instead of trusting st_size, which is 0 for many files under /proc.
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(error, LastError());
            return std::nullopt;
        }
        // A file that grows while it is read is still held to the limit.
        if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) {
            // The subtraction in the test can't wrap, as bytes never grows past maxBytes. With a
            // limit of 100 and 90 bytes held, a read of 20 exceeds the 10 left and is refused.
            Fail(error, std::make_error_code(std::errc::file_too_large));
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

int Files::OpenRegularFileForWriting(const fs::path& path, bool append, std::error_code* error) {
    // Checked before the open, so a device is never opened (some act on it), and again after
    // it, on what was opened: the path may have changed in between. Non-blocking, so that a FIFO
    // swapped in meanwhile fails (no reader) or opens at once (a reader) instead of waiting.
    struct stat before {};
    // A failed stat is let through: a missing file is about to be created, and other errors show
    // up again at the open.
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        Fail(error, NotRegularFile());
        return -1;
    }
    // O_TRUNC is left out on purpose of order: content may only be discarded once the type has
    // been checked, which is up to the caller.
    FileDescriptor fd(OpenRetrying(
        path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | (append ? O_APPEND : 0), 0666));
    if (!fd.IsOpen()) {
        // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader.
        Fail(error, errno == ENXIO || errno == EISDIR ? NotRegularFile() : LastError());
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) {
        Fail(error, LastError());
        return -1;
    }
    if (!S_ISREG(opened.st_mode)) {
        Fail(error, NotRegularFile());
        return -1;
    }
    // Non-blocking mode was needed only for the open. Clearing just that bit keeps O_APPEND and
    // gives the caller ordinary blocking writes.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Fail(error, LastError());
        return -1;
    }
    return fd.Release();
}

bool Files::WriteAllBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                          std::error_code* error) {
    // On failure this holds -1 and error has already been filled in.
    FileDescriptor fd(OpenRegularFileForWriting(path, /*append=*/false, error));
    if (!fd.IsOpen())
        return false;
    // Once truncated the file holds neither the old content nor the new: no part of it stays to be
    // taken for the whole. Checked again here: a slip above must never remove a device.
    struct stat opened {};
    const bool regular = ::fstat(fd.Get(), &opened) == 0 && S_ISREG(opened.st_mode);
    // The error code is built before the call, so unlink can't overwrite the errno being reported.
    auto removeHalfWritten = [&](std::error_code ec) {
        if (regular)
            ::unlink(path.c_str());
        return Fail(error, ec);
    };
    if (::ftruncate(fd.Get(), 0) != 0)
        return removeHalfWritten(LastError());
    if (auto ec = WriteFully(fd.Get(), bytes))
        return removeHalfWritten(ec);
    // Closed by hand because the destructor would discard a late write error.
    if (auto ec = fd.Close())
        return removeHalfWritten(ec);
    return true;
}

bool Files::WriteAllBytesAtomic(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                                std::error_code* error) {
    std::string tempPath;
    int rawFd = -1;
    // O_EXCL guards against reusing a leftover temp file; a clash just means another draw.
    for (int attempt = 0; attempt < 8 && rawFd < 0; ++attempt) {
        // Placed beside the target because rename can't move a file across file systems.
        tempPath = TemporarySibling(path).string();
        rawFd = OpenRetrying(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        // Only a name clash is worth another draw; a missing folder or lacking permission would
        // fail again.
        if (rawFd < 0 && errno != EEXIST)
            break;
    }
    if (rawFd < 0)
        return Fail(error, LastError());
    FileDescriptor fd(rawFd);

    auto abandon = [&](std::error_code ec) {
        ::unlink(tempPath.c_str());
        return Fail(error, ec);
    };

    // Keep a deliberately restricted mode (say 0600) when the file is replaced.
    struct stat old {};
    // The mask drops the file type bits from st_mode. Unlike the mode given to open, fchmod is not
    // reduced by the umask.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.Get(), old.st_mode & 07777);

    if (auto ec = WriteFully(fd.Get(), bytes))
        return abandon(ec);
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (::fsync(fd.Get()) != 0)
        return abandon(LastError());
    if (auto ec = fd.Close())
        return abandon(ec);
    if (::rename(tempPath.c_str(), path.c_str()) != 0)
        return abandon(LastError());
    SyncDirectory(path.parent_path());
    return true;
}

std::vector<fs::directory_entry> Files::ListFolder(const fs::path& folder, std::error_code& error) {
    std::vector<fs::directory_entry> entries;
    error.clear();
    // Both the constructor and increment report into error, which is tested before the iterator is
    // used. Entries read before an error are kept.
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        entries.push_back(*it);
    return entries;
}

fs::path Files::TemporarySibling(const fs::path& path) {
    return path.string() + std::string(kTemporaryMark) + RandomSuffix();
}

int Files::RemoveTemporarySiblings(const fs::path& folder, std::string_view name) {
    int removed = 0;
    std::error_code ec;
    // The listing is complete before the first removal, so deleting doesn't disturb the iteration.
    // An unreadable folder just yields nothing to remove.
    for (const auto& entry : ListFolder(folder, ec)) {
        const std::string file = entry.path().filename().string();
        // The last mark counts, since the target's own name may contain one. In
        // "save.dat.tmp-00ab00ab00ab00ab" it is at 8, so the suffix starts at 8 + 5 = 13.
        const size_t mark = file.rfind(kTemporaryMark);
        if (mark == std::string::npos || mark == 0 ||
            (!name.empty() && file.substr(0, mark) != name))
            continue;
        const std::string_view suffix = std::string_view(file).substr(mark + kTemporaryMark.size());
        // "notes.tmp-old" stays, as its suffix is too short. Uppercase digits don't match either,
        // because RandomSuffix prints lowercase.
        const bool ours = suffix.size() == kSuffixDigits &&
                          suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
        std::error_code statusError;
        // symlink_status keeps a link with a matching name from being removed as a regular file.
        if (ours && fs::is_regular_file(fs::symlink_status(entry.path(), statusError)) &&
            fs::remove(entry.path(), statusError)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace engine

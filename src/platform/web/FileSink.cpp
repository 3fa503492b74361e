/*
 * Stores a body in a file through a POSIX descriptor, which the sink owns from Open until Close or
 * the destructor releases it. The first error sticks in m_error: later Write and Restart calls
 * return false at once, so the original reason is the one reported.
 */
#include "platform/web/FileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace web {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

}  // namespace

std::shared_ptr<FileSink> FileSink::Open(const std::filesystem::path& path,
                                         std::error_code& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = LastError();
        return nullptr;
    }
    error.clear();
    return std::shared_ptr<FileSink>(new FileSink(fd));
}

FileSink::~FileSink() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSink::Write(std::span<const std::uint8_t> chunk) {
    if (m_error)
        return false;
    if (m_fd < 0) {
        m_error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    // write() may take only part of the data: if 4096 of 10000 bytes go out, the next round starts
    // at offset 4096.
    std::size_t done = 0;
    while (done < chunk.size()) {
        ssize_t n = ::write(m_fd, chunk.data() + done, chunk.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = LastError();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileSink::Restart() {
    if (m_error)
        return false;
    // Truncating does not move the file offset. Without the seek, the next write would leave a gap
    // of zeros at the front.
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        m_error = m_fd < 0 ? std::make_error_code(std::errc::bad_file_descriptor) : LastError();
        return false;
    }
    return true;
}

std::error_code FileSink::Close() {
    if (m_fd >= 0) {
        const int fd = m_fd;
        // Cleared before closing, so neither the destructor nor a second Close can close a reused
        // descriptor number.
        m_fd = -1;
        // Not retried on EINTR: the descriptor is gone either way on Linux.
        if (::close(fd) != 0 && !m_error)
            m_error = LastError();
    }
    return m_error;
}

}  // namespace web

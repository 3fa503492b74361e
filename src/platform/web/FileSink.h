#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "platform/web/BodySink.h"

namespace web {

// Writes a request's body into a file as it arrives, so a large body never sits in memory.
// Creates or truncates the file when made; the caller closes it once the request is done and
// removes it when anything failed.
class FileSink final : public BodySink {
public:
    // Null, with the reason in `error`, when the file can't be opened for writing.
    static std::shared_ptr<FileSink> Open(const std::filesystem::path& path,
                                          std::error_code& error);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool Write(std::span<const std::uint8_t> chunk) override;
    bool Restart() override;
    std::error_code Error() const override { return m_error; }

    // Closes the file; close() can report a deferred write error. The first failure, or none.
    std::error_code Close();

private:
    explicit FileSink(int fd) : m_fd(fd) {}

    int m_fd;
    std::error_code m_error;
};

}  // namespace web

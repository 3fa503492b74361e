#include "backends/curl/FileReader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "backends/curl/BodyBuffer.h"

namespace web {

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

TransferOutcome Failure(WebResult result, std::string error) {
    return {result, std::move(error), 0, {}};
}

TransferOutcome TooLarge(std::size_t limit) {
    return Failure(WebResult::DataProcessingError,
                   "body exceeds " + std::to_string(limit) + " bytes");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

TransferOutcome Read(Transfer& transfer, std::vector<std::uint8_t>& chunk) {
    const std::optional<std::string> path = FileReader::LocalPath(transfer.Url());
    if (!path)
        return Failure(WebResult::ConnectionError, "Not a local file address");
    const std::string cannotOpen = "Couldn't open file " + *path + ": ";

    // Non-blocking, so opening a FIFO with no writer returns at once instead of waiting for one.
    int rawFd;
    do {
        rawFd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (rawFd < 0 && errno == EINTR);
    if (rawFd < 0)
        return Failure(WebResult::ConnectionError, cannotOpen + std::strerror(errno));
    Descriptor fd(rawFd);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return Failure(WebResult::ConnectionError, cannotOpen + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Failure(WebResult::ConnectionError, cannotOpen + "not a regular file");

    const std::size_t limit = transfer.Limits().maxBodyBytes;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit)
        return TooLarge(limit);

    std::vector<std::uint8_t> body;
    body.reserve(static_cast<std::size_t>(size));
    AdviseHugePages(body);
    // Through a small buffer that stays in cache: one pass over the body's fresh memory, where
    // reading into a zero-filled body would take two.
    for (;;) {
        ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure(WebResult::ConnectionError,
                           "Couldn't read file " + *path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        // A file that grew since it was measured is held to the limit too.
        if (static_cast<std::size_t>(n) > limit - body.size())
            return TooLarge(limit);
        body.insert(body.end(), chunk.begin(), chunk.begin() + n);
        transfer.ReportProgress(body.size(), std::max<std::uint64_t>(size, body.size()));
    }
    return {WebResult::Success, {}, 0, std::move(body)};
}

}  // namespace

FileReader::FileReader() : m_thread([this] { Run(); }) {}

FileReader::~FileReader() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FileReader::Enqueue(std::shared_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(transfer));
            m_wake.notify_one();
            return;
        }
    }
    transfer->Finish(Failure(WebResult::ConnectionError, "aborted"));
}

void FileReader::Run() {
    std::vector<std::uint8_t> chunk(kChunkBytes);
    for (;;) {
        std::shared_ptr<Transfer> transfer;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                break;
            transfer = std::move(m_queue.front());
            m_queue.pop_front();
        }
        transfer->Finish(Read(*transfer, chunk));
    }
    std::lock_guard lock(m_mutex);
    for (auto& transfer : m_queue)
        transfer->Finish(Failure(WebResult::ConnectionError, "aborted"));
    m_queue.clear();
}

bool FileReader::IsFileUrl(const std::string& url) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size())
        return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i])
            return false;
    }
    return true;
}

std::optional<std::string> FileReader::LocalPath(const std::string& url) {
    if (!IsFileUrl(url))
        return std::nullopt;
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return std::nullopt;
    std::optional<std::string> path;
    char* decoded = nullptr;
    // curl refuses a host other than localhost, and an escape that decodes to a control byte.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PATH, &decoded, CURLU_URLDECODE) == CURLUE_OK) {
        path = decoded;
    }
    curl_free(decoded);
    curl_url_cleanup(parsed);
    return path;
}

}  // namespace web

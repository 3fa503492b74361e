#include "backends/curl/FileReader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "backends/curl/BodyBuffer.h"
#include "platform/engine/PromptExit.h"

namespace web {

namespace {

// The stop flag is checked once per chunk, so this also bounds how much is still read after Stop.
constexpr std::size_t kChunkBytes = 256 * 1024;

TransferOutcome Failure(WebResult result, std::string error) {
    return {result, std::move(error), 0, {}};
}

TransferOutcome TooLarge(std::size_t limit) {
    return Failure(WebResult::DataProcessingError,
                   "body exceeds " + std::to_string(limit) + " bytes");
}

// Closes the file on every return path of Read. Copying is deleted because two owners would close
// the same number twice, and the second close could hit an unrelated file.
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

TransferOutcome Aborted() {
    return Failure(WebResult::ConnectionError, "aborted");
}

// Returns the outcome instead of finishing the transfer, so Run has one place that calls Finish.
// `chunk` is scratch space, overwritten by each read.
TransferOutcome Read(Transfer& transfer, std::span<std::uint8_t> chunk,
                     const std::atomic<bool>& stopping, const std::function<void()>& afterChunk) {
    const std::optional<std::string> path = FileReader::LocalPath(transfer.Url());
    if (!path)
        return Failure(WebResult::ConnectionError, "Not a local file address");
    // Built before the open, so no allocation comes between a failing call and the reading of
    // errno.
    const std::string cannotOpen = "Couldn't open file " + *path + ": ";

    // Non-blocking, so opening a FIFO with no writer returns at once instead of waiting for one.
    int rawFd;
    // A signal can interrupt the open before it has done anything; only that error is worth
    // repeating.
    do {
        rawFd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (rawFd < 0 && errno == EINTR);
    if (rawFd < 0)
        return Failure(WebResult::ConnectionError, cannotOpen + std::strerror(errno));
    Descriptor fd(rawFd);
    struct stat info {};
    // Asks the open descriptor, not the path, so the file judged is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd.Get(), &info) != 0)
        return Failure(WebResult::ConnectionError, cannotOpen + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Failure(WebResult::ConnectionError, cannotOpen + "not a regular file");

    const std::size_t limit = transfer.Limits().maxBodyBytes;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit)
        return TooLarge(limit);

    // With a sink the body streams through the chunk and is never held whole.
    BodySink* sink = transfer.Sink();
    BodyBuffer body(sink ? 0 : transfer.Limits().HeldBodyBytes());
    body.Expect(size);
    // Through a small buffer that stays in cache: one pass over the body's fresh memory, where
    // reading into a zero-filled body would take two.
    for (;;) {
        if (stopping.load(std::memory_order_acquire))
            return Aborted();
        ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure(WebResult::ConnectionError,
                           "Couldn't read file " + *path + ": " + std::strerror(errno));
        // The end of the file as it is now: one that shrank since it was measured still succeeds,
        // with the bytes that were there.
        if (n == 0)
            break;
        // A file that grew since it was measured is held to the limit too.
        if (static_cast<std::uint64_t>(n) > limit - body.Offered())
            return TooLarge(limit);
        // The check above subtracts instead of adding, so it can't overflow: with a limit of 100
        // and 90 bytes offered, 10 more pass and 11 are refused.
        const auto bytes = chunk.first(static_cast<std::size_t>(n));
        if (sink && !sink->Write(bytes))
            return Failure(WebResult::DataProcessingError, SinkFailure(*sink));
        // Called even when a sink took the bytes, because the limit check and the progress both go
        // by body.Offered().
        body.Append(bytes.data(), bytes.size());
        // The total grows with the file, so progress never passes it: measured at 100 bytes with
        // 130 read, it reports 130 of 130.
        transfer.ReportProgress(body.Offered(), std::max<std::uint64_t>(size, body.Offered()));
        if (afterChunk)
            afterChunk();
    }
    TransferOutcome outcome{WebResult::Success, {}, 0, {}, body.Offered()};
    outcome.body = body.Take();
    return outcome;
}

}  // namespace

// The state must exist before the thread starts, which holds because m_state is declared before
// m_thread.
FileReader::FileReader(std::function<void()> afterChunk)
    : m_state(std::make_shared<State>()),
      m_thread([state = m_state, afterChunk = std::move(afterChunk)] { Run(*state, afterChunk); }) {
}

FileReader::~FileReader() {
    Stop();
    engine::PromptExit::JoinUntilDeadline(m_thread, m_state->mutex, m_state->changed,
                                          [this] { return m_state->ended; });
}

void FileReader::Stop() {
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the mutex: otherwise it could fall between the wait's check of its condition
        // and its sleep, and the wakeup would be lost.
        m_state->stopping.store(true, std::memory_order_release);
    }
    m_state->changed.notify_all();
}

void FileReader::Enqueue(std::shared_ptr<Transfer> transfer) {
    {
        // Stop sets the flag under this same mutex, so a transfer is either queued in time for
        // Run's final sweep or refused here, and none is stranded.
        std::lock_guard lock(m_state->mutex);
        if (!m_state->stopping.load(std::memory_order_relaxed)) {
            m_state->queue.push_back(std::move(transfer));
            m_state->changed.notify_all();
            return;
        }
    }
    transfer->Finish(Aborted());
}

void FileReader::Run(State& state, const std::function<void()>& afterChunk) {
    // Left unwritten: only the pages a read fills ever count against memory.
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kChunkBytes]);
    for (;;) {
        std::shared_ptr<Transfer> transfer;
        {
            std::unique_lock lock(state.mutex);
            state.changed.wait(lock, [&state] {
                return state.stopping.load(std::memory_order_relaxed) || !state.queue.empty();
            });
            // Stopping wins over a queue that still has transfers; the sweep below aborts those.
            if (state.stopping.load(std::memory_order_relaxed))
                break;
            transfer = std::move(state.queue.front());
            state.queue.pop_front();
        }
        // Runs with the mutex released, so Enqueue and Stop don't wait for the disk.
        transfer->Finish(Read(*transfer, {chunk.get(), kChunkBytes}, state.stopping, afterChunk));
    }
    std::lock_guard lock(state.mutex);
    for (auto& transfer : state.queue)
        transfer->Finish(Aborted());
    state.queue.clear();
    // Set after the sweep, so whoever sees it knows the queue has been dealt with.
    state.ended = true;
    state.changed.notify_all();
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
    // Reached on success and failure alike; `decoded` is still null if the parse failed, which
    // curl_free accepts.
    curl_free(decoded);
    curl_url_cleanup(parsed);
    return path;
}

}  // namespace web

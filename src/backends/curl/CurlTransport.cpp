/*
 * Carries out web transfers with libcurl's multi interface on one worker thread, and passes file
 * URLs to a FileReader. Start leaves a transfer in a locked queue and wakes the thread, which
 * gives it a Job and an easy handle; libcurl's callbacks then record in the Job what arrives, and
 * End frees the handle and reports the outcome through Finish. Jobs and handles belong to that
 * thread, so only the queue and the stop flags need the lock. Stop must come before a Worker is
 * destroyed; what is still queued or running then finishes as "aborted".
 */
#include "backends/curl/CurlTransport.h"

#include "backends/curl/BodyBuffer.h"
#include "backends/curl/FileReader.h"

#include <curl/curl.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/tcp.h>
#include <netinet/in.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/PromptExit.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 5;
constexpr long kBufferBytes = 256 * 1024;  // fewer write calls for large bodies
constexpr int kIdlePollMs = 1000;

// One transfer under way. libcurl keeps pointers to the Job and its error buffer, so a Job stays
// at one address on the heap until its handle is cleaned up.
struct Job {
    std::shared_ptr<Transfer> transfer;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    BodyBuffer body{0};
    std::string statusLine;  // of the latest response, for protocol error text
    bool encoded = false;    // Content-Length then counts encoded bytes, not the body we keep
    bool bodyStarted = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    // The stall clock runs only once connected; reaching the server is the connect timeout's job.
    bool connected = false;
    // A Job is made when the worker takes the transfer up, so time spent in the queue doesn't
    // count.
    Clock::time_point started = Clock::now();
    Clock::time_point lastActivity;
    // curl hands over header lines only once complete, so a byte inside a line is seen only on
    // the socket itself.
    curl_socket_t socket = CURL_SOCKET_BAD;
    std::uint64_t socketBytes = 0;
};

std::string_view TrimLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '\t')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Gets one header line per call, status lines and those of redirects included. Returning anything
// but the byte count would make libcurl fail the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const std::size_t bytes = size * count;
    job.lastActivity = Clock::now();
    const std::string_view line = TrimLine(std::string_view(data, bytes));
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim answer) starts over.
        job.statusLine = std::string(line);
        job.encoded = false;
        job.bodyStarted = false;
        return bytes;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        EqualsIgnoreCase(TrimLine(line.substr(0, colon)), "content-encoding")) {
        const std::string_view value = TrimLine(line.substr(colon + 1));
        // "gzip" sets this, while "identity" or an empty value means the body comes as it is, so
        // its declared length can be used.
        job.encoded = !value.empty() && !EqualsIgnoreCase(value, "identity");
    }
    return bytes;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const std::size_t bytes = size * count;
    // What curl hands over here is already decoded, so the limit holds however well it packed.
    const std::size_t limit = job.transfer->Limits().maxBodyBytes;
    BodySink* sink = job.transfer->Sink();
    job.lastActivity = Clock::now();
    if (!job.bodyStarted) {
        job.bodyStarted = true;
        // Bytes counted for an earlier response are already in the sink, so it has to start over.
        // This must be asked before Clear resets the count.
        if (sink && job.body.Offered() > 0 && !sink->Restart()) {
            job.sinkFailed = true;
            return CURL_WRITEFUNC_ERROR;
        }
        job.body.Clear();
        // Stays -1 when the response declared no length; the check of each chunk below then
        // enforces the limit alone.
        curl_off_t length = -1;
        // An encoded body's declared length says nothing of its decoded one.
        if (!job.encoded &&
            curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0) {
            const auto expected = static_cast<std::uint64_t>(length);
            if (expected > limit) {
                job.tooLarge = true;
                return CURL_WRITEFUNC_ERROR;
            }
            job.body.Expect(expected);
        }
    }
    // Refused bytes are never counted, so Offered can't exceed the limit and the subtraction can't
    // wrap. With a limit of 100 and 90 counted, 10 more bytes pass and 11 fail.
    if (bytes > limit - job.body.Offered()) {
        job.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (sink && !sink->Write({reinterpret_cast<const std::uint8_t*>(data), bytes})) {
        job.sinkFailed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // With a sink this keeps nothing, and only counts.
    job.body.Append(reinterpret_cast<const std::uint8_t*>(data), bytes);
    return bytes;
}

// libcurl calls this once the connection is up, just before it sends the request, which makes it
// the start of the stall clock.
int OnConnected(void* user, char*, char*, int, int) {
    Job& job = *static_cast<Job*>(user);
    job.connected = true;
    job.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

int OnSocket(void* user, curl_socket_t socket, curlsocktype) {
    Job& job = *static_cast<Job*>(user);
    job.socket = socket;
    job.socketBytes = 0;
    return CURL_SOCKOPT_OK;
}

// Bytes the kernel has received on the job's socket so far, where the platform tells.
std::optional<std::uint64_t> SocketBytes(const Job& job) {
#if defined(__linux__)
    if (job.socket == CURL_SOCKET_BAD)
        return std::nullopt;
    tcp_info info{};
    socklen_t length = sizeof info;
    // An older kernel fills in a shorter tcp_info; the returned length tells whether it reached
    // this field.
    if (getsockopt(job.socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    // Headers and TLS records count too, so the number serves only to show that something arrived.
    return info.tcpi_bytes_received;
#else
    (void)job;
    return std::nullopt;
#endif
}

int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
               curl_off_t) {
    Job& job = *static_cast<Job*>(user);
    job.transfer->ReportProgress(
        static_cast<std::uint64_t>(std::max<curl_off_t>(downloadNow, 0)),
        static_cast<std::uint64_t>(std::max<curl_off_t>(downloadTotal, 0)));
    return 0;
}

TransferOutcome Failure(std::string error) {
    return {WebResult::ConnectionError, std::move(error), 0, {}};
}

}  // namespace

// `mutex` guards `incoming`, `stopping` and `finished`. While the thread runs, other threads may
// call curl_multi_wakeup on `multi` and nothing else, as it is the one multi function libcurl lets
// run alongside the others.
struct CurlTransport::Worker {
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::shared_ptr<Transfer>> incoming;
    bool stopping = false;
    bool finished = false;

    std::vector<std::unique_ptr<Job>> jobs;  // worker thread only

    Worker() {
        // Before any other libcurl call, and while the worker thread doesn't exist yet.
        GlobalInit();
        multi = curl_multi_init();
        if (multi == nullptr) {
            throw std::runtime_error("curl_multi_init failed");
        }
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        // Returns only if Stop was called, since Run loops until `stopping` is set. Run has by
        // then ended its jobs, so no easy handle is left in `multi`.
        thread.join();
        curl_multi_cleanup(multi);
    }

    // Asks the thread to end its transfers and waits for it, until the app's exit deadline at
    // most: libcurl can block for seconds ending a transfer that is still looking up its host.
    bool Stop() {
        std::unique_lock lock(mutex);
        // Set under the lock, so Enqueue either queues a transfer that Run will still finish or
        // refuses it. A wakeup sent while the thread isn't polling makes its next poll return at
        // once. The wait is on `finished` because a join can't be given a deadline.
        stopping = true;
        curl_multi_wakeup(multi);
        return engine::PromptExit::WaitFor(ended, lock, [this] { return finished; });
    }

    void Enqueue(std::shared_ptr<Transfer> transfer) {
        bool accepted = false;
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                incoming.push_back(transfer);
                accepted = true;
            }
        }
        if (accepted) {
            curl_multi_wakeup(multi);
        } else {
            transfer->Finish(Failure("aborted"));
        }
    }

    void Run() {
        std::vector<std::shared_ptr<Transfer>> arrived;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    break;
                }
                // `arrived` is empty here, so the swap empties the queue, and the lock isn't held
                // during the network work.
                arrived.swap(incoming);
            }
            for (auto& transfer : arrived) {
                Add(std::move(transfer));
            }
            arrived.clear();

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    char* privateData = nullptr;
                    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
                    Job* job = reinterpret_cast<Job*>(privateData);
                    // Copied before End removes the handle, after which the message is no longer
                    // valid. Outcome, too, needs the handle and runs before End does.
                    const CURLcode code = message->data.result;
                    End(job, Outcome(*job, code));
                }
            }

            // EndOverdue is evaluated first, so overdue transfers end before the thread sleeps,
            // and the sleep lasts no longer than the nearest deadline.
            curl_multi_poll(multi, nullptr, 0, EndOverdue(), nullptr);
        }

        while (!jobs.empty()) {
            End(jobs.back().get(), Failure("aborted"));
        }
        std::lock_guard lock(mutex);
        for (auto& transfer : incoming) {
            transfer->Finish(Failure("aborted"));
        }
        incoming.clear();
        // Last, and under the lock: once Stop sees it, each transfer has been finished and the
        // thread has only to return.
        finished = true;
        ended.notify_all();
    }

    void Add(std::shared_ptr<Transfer> transfer) {
        auto job = std::make_unique<Job>();
        job->transfer = std::move(transfer);
        job->body = BodyBuffer(job->transfer->Sink() ? 0 : job->transfer->Limits().HeldBodyBytes());
        job->easy = curl_easy_init();
        if (job->easy == nullptr) {
            job->transfer->Finish(Failure("could not create a curl handle"));
            return;
        }
        Configure(*job);
        // The job isn't in `jobs` yet, so End wouldn't find it, and the handle is cleaned up here.
        if (curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
            curl_easy_cleanup(job->easy);
            job->transfer->Finish(Failure("could not start the transfer"));
            return;
        }
        jobs.push_back(std::move(job));
    }

    static void Configure(Job& job) {
        CURL* easy = job.easy;
        const WebLimits& limits = job.transfer->Limits();
        curl_easy_setopt(easy, CURLOPT_URL, job.transfer->Url().c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A server must not be able to send us to a local file.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes);
        if (limits.connectTimeoutSeconds > 0) {
            // libcurl reads 0 as its own default timeout, so 0.0004 seconds, cut to 0, becomes 1
            // ms. A limit of 0 or less leaves that default in place.
            const auto ms = static_cast<long>(limits.connectTimeoutSeconds * 1000.0);
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, ms));
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
        // A connection taken from the cache would never pass through the socket callback.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, OnSocket);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &job);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, &job);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }

    static TransferOutcome Outcome(Job& job, CURLcode code) {
        TransferOutcome outcome;
        curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &outcome.responseCode);
        // The two flags go before `code`, which in both cases is just the write error that OnBody
        // caused.
        if (job.tooLarge) {
            outcome.result = WebResult::DataProcessingError;
            outcome.error =
                "body exceeds " + std::to_string(job.transfer->Limits().maxBodyBytes) + " bytes";
            return outcome;
        }
        if (job.sinkFailed) {
            outcome.result = WebResult::DataProcessingError;
            outcome.error = SinkFailure(*job.transfer->Sink());
            return outcome;
        }
        if (code != CURLE_OK) {
            outcome.result = WebResult::ConnectionError;
            outcome.error = job.errorBuffer[0] != '\0' ? job.errorBuffer : curl_easy_strerror(code);
            return outcome;
        }
        // An error status still passes on the body below, unlike the failures above.
        if (outcome.responseCode >= 400) {
            outcome.result = WebResult::ProtocolError;
            outcome.error = !job.statusLine.empty()
                                ? job.statusLine
                                : "HTTP error " + std::to_string(outcome.responseCode);
        } else {
            outcome.result = WebResult::Success;
        }
        outcome.bodyLength = job.body.Offered();
        outcome.body = job.body.Take();
        return outcome;
    }

    // Ends the transfers that went quiet for too long or ran past their deadline; returns how
    // long the next poll may wait.
    int EndOverdue() {
        const Clock::time_point now = Clock::now();
        int timeoutMs = kIdlePollMs;
        // Collected first, because End erases from `jobs` and would invalidate the loop over it.
        std::vector<std::pair<Job*, std::string>> overdue;
        auto waitUntil = [&](Clock::time_point deadline) {
            // Rounded up: 0.3 ms left becomes a wait of 1 ms, where 0 would make the thread spin
            // until the deadline.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            timeoutMs = std::min<int>(timeoutMs, static_cast<int>(wait.count()));
        };
        for (const auto& job : jobs) {
            const WebLimits& limits = job->transfer->Limits();
            // Counted from `started`, so connecting and redirects use up the same time. 0 or less
            // means no limit.
            if (limits.totalTimeoutSeconds > 0) {
                const auto deadline = job->started + Seconds(limits.totalTimeoutSeconds);
                if (now >= deadline) {
                    overdue.emplace_back(job.get(), "Transfer timed out: not finished within " +
                                                        FormatSeconds(limits.totalTimeoutSeconds) +
                                                        " seconds");
                    continue;
                }
                waitUntil(deadline);
            }
            if (!job->connected || limits.stallTimeoutSeconds <= 0) {
                continue;
            }
            // Catches data that no callback has reported yet, such as half a header line. `now` is
            // when it was noticed, which may be a little after it came.
            if (auto bytes = SocketBytes(*job); bytes && *bytes != job->socketBytes) {
                job->socketBytes = *bytes;
                job->lastActivity = now;
            }
            const auto deadline = job->lastActivity + Seconds(limits.stallTimeoutSeconds);
            if (now >= deadline) {
                overdue.emplace_back(job.get(), "Transfer stalled: no data received for " +
                                                    FormatSeconds(limits.stallTimeoutSeconds) +
                                                    " seconds");
                continue;
            }
            waitUntil(deadline);
        }
        for (auto& [job, error] : overdue) {
            End(job, Failure(std::move(error)));
        }
        return std::max(timeoutMs, 0);
    }

    // A limit of centuries is no limit; in the clock's ticks it would overflow and end the
    // transfer at once.
    static Clock::duration Seconds(double seconds) {
        // About 32 years. In nanosecond ticks it is 1e18, within the 9.2e18 of a signed 64-bit
        // count with room to add a time point.
        constexpr double kLongest = 1e9;
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::min(seconds, kLongest)));
    }

    // A transfer that got as far as `jobs` ends here, and once only: a job no longer listed is
    // ignored, its pointer compared but never followed.
    void End(Job* job, TransferOutcome outcome) {
        const auto it = std::find_if(jobs.begin(), jobs.end(),
                                     [job](const auto& entry) { return entry.get() == job; });
        if (it == jobs.end()) {
            return;
        }
        // libcurl wants the handle out of the multi before its cleanup. The transfer is moved out
        // because the erase destroys the Job, and Finish comes last, when `jobs` no longer lists
        // it.
        curl_multi_remove_handle(multi, job->easy);
        curl_easy_cleanup(job->easy);
        std::shared_ptr<Transfer> transfer = std::move(job->transfer);
        jobs.erase(it);
        transfer->Finish(std::move(outcome));
    }
};

void CurlTransport::GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransport::CurlTransport()
    : m_worker(std::make_unique<Worker>()), m_files(std::make_unique<FileReader>()) {}

CurlTransport::~CurlTransport() {
    // Both wind down at once, within the one exit deadline.
    m_files->Stop();
    if (!m_worker->Stop()) {
        // Left running with everything it uses: the process ends before it would.
        m_worker->thread.detach();
        // The unique_ptr must let go: ~Worker would join, and joining a detached thread throws.
        [[maybe_unused]] Worker* abandoned = m_worker.release();
        engine::PromptExit::NoteAbandoned();
    }
}

// A URL with a scheme other than file, http or https also goes to the Worker, where the protocol
// list in Configure makes it fail as a ConnectionError.
void CurlTransport::Start(std::shared_ptr<Transfer> transfer) {
    if (FileReader::IsFileUrl(transfer->Url())) {
        m_files->Enqueue(std::move(transfer));
    } else {
        m_worker->Enqueue(std::move(transfer));
    }
}

}  // namespace web

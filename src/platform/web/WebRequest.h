#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/ExternalWork.h"
#include "platform/engine/Task.h"
#include "platform/web/BodySink.h"

namespace web {

enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// "connection error", "protocol error", ...: for log lines that name a request's result class.
const char* Describe(WebResult result);
// The error text of a transfer its sink stopped.
std::string SinkFailure(const BodySink& sink);

// Values of zero or less switch the timeout off (curl's own connect default then applies).
struct WebLimits {
    double connectTimeoutSeconds = 10;
    // Longest wait for the next byte once connected, so a dead server cannot hold a request.
    double stallTimeoutSeconds = 20;
    std::size_t maxBodyBytes = 512u << 20;
    // Longest a request may take from start to end, however steadily its bytes arrive.
    double totalTimeoutSeconds = 0;
    // Zero keeps the whole body; otherwise only its first bytes are kept and the rest is read,
    // counted against maxBodyBytes and dropped.
    std::size_t keptBodyBytes = 0;

    // The most of a body a transfer holds in memory.
    std::size_t HeldBodyBytes() const {
        return keptBodyBytes > 0 && keptBodyBytes < maxBodyBytes ? keptBodyBytes : maxBodyBytes;
    }
};

struct TransferOutcome {
    WebResult result = WebResult::ConnectionError;
    std::string error;
    long responseCode = 0;
    std::vector<std::uint8_t> body;  // at most the limits' HeldBodyBytes()
    std::uint64_t bodyLength = 0;    // of the whole decoded body, also the bytes not kept
};

// The state of one sent request, shared by the request (main thread) and a transport (its own
// thread). The transport reports progress while it runs and calls Finish once; everything it
// hands over in Finish is published to the main thread by the release store of the done flag.
class Transfer {
public:
    // With a sink, the body goes there instead of into the outcome.
    Transfer(std::string url, WebLimits limits, std::shared_ptr<BodySink> sink = nullptr);
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    const std::string& Url() const { return m_url; }
    const WebLimits& Limits() const { return m_limits; }
    // Where the body goes as it arrives, or null: then into the outcome.
    BodySink* Sink() const { return m_sink.get(); }

    // Transport side. expectedBytes is 0 when the size is unknown.
    void ReportProgress(std::uint64_t receivedBytes, std::uint64_t expectedBytes);
    // Only the first call counts, so a transport's abort path cannot overwrite a real result.
    // A body handed over here while there is a sink goes to the sink, from a transport that
    // does not stream.
    void Finish(TransferOutcome outcome);

    // Request side.
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    // Blocks the calling thread, without spinning, until the transfer has ended.
    void WaitDone() const;
    const TransferOutcome& Outcome() const { return m_outcome; }  // only once IsDone()
    float Progress() const;

private:
    const std::string m_url;
    const WebLimits m_limits;
    const std::shared_ptr<BodySink> m_sink;
    std::optional<engine::ExternalWork::Scope> m_pending;
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::uint64_t> m_expected{0};
    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_done{false};
    mutable std::mutex m_waitMutex;
    mutable std::condition_variable m_doneChanged;
    TransferOutcome m_outcome;
};

// Carries transfers out. Start returns at once; the transport finishes the transfer later, from
// any thread, and must finish every transfer it accepted, also when it is destroyed first.
class WebTransport {
public:
    virtual ~WebTransport() = default;
    virtual void Start(std::shared_ptr<Transfer> transfer) = 0;
};

// Created and read on the main thread; the transfer runs on the transport's thread. A transfer
// runs to its end even if its request is dropped.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
    struct Key {};

public:
    WebRequest(Key, std::string url);

    // Not sent yet. A URL without "scheme://" is taken as a host and gets "http://".
    static std::shared_ptr<WebRequest> Get(std::string url);

    // Limits of this request, tighter than the platform's; zero keeps the platform's. Set them
    // before sending.
    void SetTimeout(double seconds) { m_timeoutSeconds = seconds; }
    void SetMaxBodyBytes(std::size_t bytes) { m_maxBodyBytes = bytes; }
    // Keeps only the body's first `bytes`; the request still reads, counts and limits the rest.
    void SetKeptBodyBytes(std::size_t bytes) { m_keptBodyBytes = bytes; }
    // The body goes to `sink` as it arrives, and Bytes() stays empty; a failing sink ends the
    // request as a data-processing error. Set it before sending.
    void SetBodySink(std::shared_ptr<BodySink> sink) { m_sink = std::move(sink); }

    // Uses the transport and limits in force at this call. A second call does nothing.
    void SendWebRequest();

    bool IsDone() const { return m_transfer && m_transfer->IsDone(); }
    WebResult Result() const;
    std::string Error() const;  // empty on success
    long ResponseCode() const;  // 0 until done, and for file:// reads
    std::string Text() const;
    const std::vector<std::uint8_t>& Bytes() const;  // empty until done
    std::uint64_t BodyLength() const;                // of the whole body, kept or not; 0 until done
    float DownloadProgress() const;                  // 1 once done
    const std::string& Url() const { return m_url; }

    // Keeps the request alive while a frame task waits on it. Never ready before it is sent.
    engine::Until Wait() const;
    // Blocks the calling thread until the request has ended; returns at once if it was never sent.
    void WaitBlocking() const;

private:
    const TransferOutcome* Done() const;

    const std::string m_url;
    double m_timeoutSeconds = 0;
    std::size_t m_maxBodyBytes = 0;
    std::size_t m_keptBodyBytes = 0;
    std::shared_ptr<BodySink> m_sink;
    std::shared_ptr<Transfer> m_transfer;
};

// Completes a URL the way Get does.
std::string CompleteUrl(std::string url);

void SetTransport(std::shared_ptr<WebTransport> transport);
std::shared_ptr<WebTransport> GetTransport();
void SetLimits(const WebLimits& limits);
WebLimits GetLimits();

}  // namespace web

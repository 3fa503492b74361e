/*
 * Takes a request from its URL to a finished result across two threads. SendWebRequest merges the
 * request's limits with the global ones, wraps them in a Transfer and hands that to the current
 * transport, which reports progress and finishes it. The request's getters read the outcome only
 * once the done flag is set and return neutral values until then. Transport and limits are globals
 * behind one mutex; limits are copied at sending, so later changes do not reach a sent request.
 */
#include "platform/web/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

namespace web {

namespace {

// Guards both globals below.
std::mutex g_mutex;
std::shared_ptr<WebTransport> g_transport;
WebLimits g_limits;

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The tighter of two limits, where zero means none.
template <class T>
T Tighter(T platform, T own) {
    // With 10 for the platform, an own limit of 0 gives 10, 5 gives 5 and 30 gives 10. A platform
    // value of 0 lets the own limit through as it is.
    if (own <= 0)
        return platform;
    return platform > 0 ? std::min(platform, own) : own;
}

}  // namespace

std::string SinkFailure(const BodySink& sink) {
    return "could not store the body: " + sink.Error().message();
}

const char* Describe(WebResult result) {
    switch (result) {
        case WebResult::InProgress:
            return "in progress";
        case WebResult::Success:
            return "success";
        case WebResult::ConnectionError:
            return "connection error";
        case WebResult::ProtocolError:
            return "protocol error";
        case WebResult::DataProcessingError:
            return "data-processing error";
    }
    return "unknown result";
}

Transfer::Transfer(std::string url, WebLimits limits, std::shared_ptr<BodySink> sink)
    : m_url(std::move(url)), m_limits(limits), m_sink(std::move(sink)) {
    // The pending-work scope opens here, before any transport sees the transfer, and stays open
    // until Finish.
    m_pending.emplace();
}

void Transfer::ReportProgress(std::uint64_t receivedBytes, std::uint64_t expectedBytes) {
    // Relaxed order is enough because these numbers feed only Progress(). A reader may pair a new
    // total with an old count.
    m_expected.store(expectedBytes, std::memory_order_relaxed);
    m_received.store(receivedBytes, std::memory_order_relaxed);
}

void Transfer::Finish(TransferOutcome outcome) {
    // A flag apart from m_done: the winner still has to write the outcome, and readers must not
    // see "done" until it has.
    if (m_finishing.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // A transport that keeps every byte need not count them apart.
    outcome.bodyLength = std::max<std::uint64_t>(outcome.bodyLength, outcome.body.size());
    // The body's length was recorded above, before the body is emptied here.
    if (m_sink && !outcome.body.empty()) {
        // A sink that fails overrides the transport's result, even a success.
        if (!m_sink->Write(outcome.body)) {
            outcome.result = WebResult::DataProcessingError;
            outcome.error = SinkFailure(*m_sink);
        }
        outcome.body = {};
    }
    m_outcome = std::move(outcome);
    // Released before the done flag, so whoever sees the result also sees no pending work.
    m_pending.reset();
    m_done.store(true, std::memory_order_release);
    // Taken after the store, so a waiter that saw "not done" under the lock is already waiting.
    std::lock_guard lock(m_waitMutex);
    m_doneChanged.notify_all();
}

void Transfer::WaitDone() const {
    std::unique_lock lock(m_waitMutex);
    // The predicate covers a transfer that ended before the wait began as well as spurious
    // wake-ups.
    m_doneChanged.wait(lock, [this] { return IsDone(); });
}

float Transfer::Progress() const {
    if (IsDone()) {
        return 1.0f;
    }
    const std::uint64_t expected = m_expected.load(std::memory_order_relaxed);
    // With an unknown size progress stays at 0 and jumps to 1 at the end.
    if (expected == 0) {
        return 0.0f;
    }
    const std::uint64_t received = m_received.load(std::memory_order_relaxed);
    // 50 of 200 bytes gives 0.25. The cap holds when more arrives than was announced.
    return std::min(
        1.0f, static_cast<float>(static_cast<double>(received) / static_cast<double>(expected)));
}

std::string CompleteUrl(std::string url) {
    const std::size_t separator = url.find("://");
    // A "://" inside a path or query does not count, since the text before it then holds
    // characters such as '/' or '?' that a scheme cannot have. An empty URL is returned unchanged.
    const bool hasScheme = separator != std::string::npos && separator > 0 &&
                           std::isalpha(static_cast<unsigned char>(url[0])) &&
                           std::all_of(url.begin(), url.begin() + separator, IsSchemeChar);
    if (hasScheme || url.empty()) {
        return url;
    }
    return "http://" + url;
}

WebRequest::WebRequest(Key, std::string url) : m_url(CompleteUrl(std::move(url))) {}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    // make_shared needs a public constructor, hence the Key parameter. Shared ownership from the
    // start is what shared_from_this in Wait() relies on.
    return std::make_shared<WebRequest>(Key{}, std::move(url));
}

void WebRequest::SendWebRequest() {
    if (m_transfer) {
        return;
    }
    WebLimits limits = GetLimits();
    limits.totalTimeoutSeconds = Tighter(limits.totalTimeoutSeconds, m_timeoutSeconds);
    limits.maxBodyBytes = Tighter(limits.maxBodyBytes, m_maxBodyBytes);
    limits.keptBodyBytes = Tighter(limits.keptBodyBytes, m_keptBodyBytes);
    // The transfer takes its own copies, so setters called after this have no effect on it. It is
    // stored before Start, so a transport that finishes at once finds the request ready to report
    // it.
    m_transfer = std::make_shared<Transfer>(m_url, limits, m_sink);
    // This local pointer keeps the transport alive through Start, even if SetTransport swaps it
    // meanwhile.
    if (auto transport = GetTransport()) {
        transport->Start(m_transfer);
    } else {
        // Finished on the spot, so that waiters do not hang.
        m_transfer->Finish({WebResult::ConnectionError, "no web transport", 0, {}});
    }
}

// The getters below go through here, so the outcome is read only after IsDone() has seen the done
// flag.
const TransferOutcome* WebRequest::Done() const {
    return IsDone() ? &m_transfer->Outcome() : nullptr;
}

// InProgress also stands for a request that was never sent.
WebResult WebRequest::Result() const {
    const TransferOutcome* outcome = Done();
    return outcome ? outcome->result : WebResult::InProgress;
}

std::string WebRequest::Error() const {
    const TransferOutcome* outcome = Done();
    return outcome ? outcome->error : std::string();
}

long WebRequest::ResponseCode() const {
    const TransferOutcome* outcome = Done();
    return outcome ? outcome->responseCode : 0;
}

// The bytes are copied as they are, with no character-set conversion.
std::string WebRequest::Text() const {
    const std::vector<std::uint8_t>& bytes = Bytes();
    return std::string(bytes.begin(), bytes.end());
}

const std::vector<std::uint8_t>& WebRequest::Bytes() const {
    // Static, so the returned reference stays valid when there is no outcome yet.
    static const std::vector<std::uint8_t> kEmpty;
    const TransferOutcome* outcome = Done();
    return outcome ? outcome->body : kEmpty;
}

std::uint64_t WebRequest::BodyLength() const {
    const TransferOutcome* outcome = Done();
    return outcome ? outcome->bodyLength : 0;
}

float WebRequest::DownloadProgress() const {
    return m_transfer ? m_transfer->Progress() : 0.0f;
}

engine::Until WebRequest::Wait() const {
    return engine::Until{[self = shared_from_this()] { return self->IsDone(); }};
}

void WebRequest::WaitBlocking() const {
    if (m_transfer)
        m_transfer->WaitDone();
}

void SetTransport(std::shared_ptr<WebTransport> transport) {
    std::shared_ptr<WebTransport> previous;
    {
        std::lock_guard lock(g_mutex);
        previous = std::exchange(g_transport, std::move(transport));
    }
    // Dropped outside the lock: a transport's destructor joins its thread.
}

std::shared_ptr<WebTransport> GetTransport() {
    std::lock_guard lock(g_mutex);
    return g_transport;
}

void SetLimits(const WebLimits& limits) {
    std::lock_guard lock(g_mutex);
    g_limits = limits;
}

// Returned by value under the lock, so a caller gets one consistent set of limits.
WebLimits GetLimits() {
    std::lock_guard lock(g_mutex);
    return g_limits;
}

}  // namespace web

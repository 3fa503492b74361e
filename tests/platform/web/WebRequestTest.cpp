/*
 * Exercises WebRequest end to end through the curl transport, against loopback servers that answer
 * well or badly, sockets that stay silent, and local files. The fixture installs a new transport
 * and short limits before a test and puts the previous ones back afterwards. A typical test
 * creates a request with Get, sets limits or a sink on it, sends it, polls IsDone and then reads
 * the result. Handlers run on server threads, so the data they share with a test is constant,
 * atomic or guarded by a mutex, and the server's gate holds answers back until the test is ready.
 */
#include "platform/web/WebRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/curl/CurlTransport.h"
#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/storage/TempDir.h"
#include "platform/web/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;
using engine::ExternalWork;
using testing::HasSubstr;
using web::WebRequest;
using web::WebResult;
using webtest::Exchange;
using webtest::LoopbackServer;

using Clock = std::chrono::steady_clock;

// Busy-polls the way the app's add-on copy does, but gives up at the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
    // The default of 20 s lies well above the fixture's 5 s connect and stall limits, so a hung
    // transfer normally ends with its own error before the polling gives up. The steady clock
    // ignores changes to the system time.
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        // The condition is tested before the deadline in each round, so one that already holds
        // succeeds whatever the limit.
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Sends a plain GET and waits for its end. The check inside is non-fatal, as a fatal one needs a
// function returning void; after a timeout the caller still gets the unfinished request and its
// own expectations fail too.
std::shared_ptr<WebRequest> Fetch(const std::string& url) {
    auto request = WebRequest::Get(url);
    request->SendWebRequest();
    EXPECT_TRUE(WaitUntil([&] { return request->IsDone(); })) << "no result for " << url;
    return request;
}

// A TCP port that is bound but never answers: it refuses connections, or, once listening, lets
// the kernel accept them and then stays silent.
class SilentPort {
public:
    explicit SilentPort(bool listening) {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(m_socket, reinterpret_cast<sockaddr*>(&address), length), 0);
        // Binding to port zero lets the kernel choose a free port; this reads back which one it
        // took, for use in Url.
        EXPECT_EQ(getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
        if (listening) {
            // The kernel completes handshakes for the waiting queue by itself. As accept is never
            // called, a client sees itself connected and its request goes unanswered.
            EXPECT_EQ(listen(m_socket, 8), 0);
        }
    }
    ~SilentPort() { close(m_socket); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    // A listening socket polls as readable while a connection waits to be accepted. The zero
    // timeout makes this an immediate look, fit for calling from WaitUntil.
    bool HasWaitingConnection() const {
        pollfd entry{m_socket, POLLIN, 0};
        return poll(&entry, 1, 0) == 1;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Limits and transport are set through free functions and outlive a single test, so they are saved
// and restored around each one. Tests change them freely, even to a null transport, without
// affecting the next.
class WebRequestTest : public testing::Test {
protected:
    void SetUp() override {
        m_savedLimits = web::GetLimits();
        m_savedTransport = web::GetTransport();
        // Short enough that a hung transfer fails the test instead of stalling the suite.
        web::SetLimits({.connectTimeoutSeconds = 5, .stallTimeoutSeconds = 5});
        // A new transport per test means no transfer or connection carries over from the test
        // before.
        web::SetTransport(std::make_shared<web::CurlTransport>());
    }
    void TearDown() override {
        web::SetTransport(m_savedTransport);
        web::SetLimits(m_savedLimits);
    }

    // Starts from the limits in force, so the fixture's short timeouts survive a change of the
    // body limit. The new value stays until the next call or TearDown.
    static void SetLimit(std::size_t maxBodyBytes) {
        web::WebLimits limits = web::GetLimits();
        limits.maxBodyBytes = maxBodyBytes;
        web::SetLimits(limits);
    }
    // The same for the stall limit: the body limit and the connect timeout are kept.
    static void SetStall(double seconds) {
        web::WebLimits limits = web::GetLimits();
        limits.stallTimeoutSeconds = seconds;
        web::SetLimits(limits);
    }

private:
    web::WebLimits m_savedLimits;
    std::shared_ptr<web::WebTransport> m_savedTransport;
};

// Only a scheme at the start counts: the third address has "://" in its query and still gets the
// prefix. A scheme in capitals is recognised and kept as written, and an empty address stays
// empty.
TEST(WebUrlTest, BareHostsGetHttp) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"example.org", "http://example.org"},
        {"example.org/go?to=https://other.org", "http://example.org/go?to=https://other.org"},
        {"https://example.org/a", "https://example.org/a"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"file:///tmp/assets/a.json", "file:///tmp/assets/a.json"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebRequest::Get(c.given)->Url(), c.expected) << c.given;
    }
}

TEST_F(WebRequestTest, UnsentRequestStaysInProgress) {
    auto request = WebRequest::Get("127.0.0.1:1");
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->Result(), WebResult::InProgress);
    EXPECT_EQ(request->DownloadProgress(), 0.0f);
    EXPECT_TRUE(request->Bytes().empty());
    // Wait may be called before sending; its condition just stays false, as no result exists yet.
    EXPECT_FALSE(request->Wait().ready());
}

TEST_F(WebRequestTest, WithoutTransportEndsAtOnce) {
    web::SetTransport(nullptr);
    // Compared with the count before rather than with zero, so work pending elsewhere in the
    // process doesn't disturb the check.
    const int pendingBefore = ExternalWork::Pending();
    auto request = WebRequest::Get("127.0.0.1:1");
    request->SendWebRequest();
    // There is no polling here: the request has to finish inside SendWebRequest itself.
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    EXPECT_EQ(request->Error(), "no web transport");
    EXPECT_EQ(ExternalWork::Pending(), pendingBefore);
}

TEST_F(WebRequestTest, DeliversTextAndBytes) {
    std::string binary;
    // All 256 byte values, zero and line breaks among them, show that a body passes through
    // unchanged and isn't cut like a C string.
    for (int i = 0; i < 256; ++i) {
        binary.push_back(static_cast<char>(i));
    }
    std::atomic<int> hits{0};
    LoopbackServer server([&](Exchange& exchange) {
        if (exchange.Target() == "/hello") {
            ++hits;
            exchange.Reply(200, "hello world");
        } else {
            exchange.Reply(200, binary);
        }
    });

    auto request = WebRequest::Get(server.Url("/hello"));
    request->SendWebRequest();
    // The second send has to be ignored; the hit counter staying at 1 shows that the server saw a
    // single request.
    request->SendWebRequest();
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Text(), "hello world");
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
    EXPECT_EQ(hits.load(), 1);

    auto bytes = Fetch(server.Url("/binary"));
    EXPECT_EQ(bytes->Result(), WebResult::Success);
    EXPECT_EQ(bytes->Bytes(), std::vector<std::uint8_t>(binary.begin(), binary.end()));
}

TEST_F(WebRequestTest, BareHostIsFetchedOverHttp) {
    // The handler echoes the target, so the body shows which path reached the server.
    LoopbackServer server([](Exchange& exchange) { exchange.Reply(200, exchange.Target()); });
    auto request = Fetch("127.0.0.1:" + std::to_string(server.Port()) + "/bare");
    EXPECT_EQ(request->Url(), server.Url("/bare"));
    EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
    EXPECT_EQ(request->Text(), "/bare");
}

TEST_F(WebRequestTest, WaitKeepsTheRequestAlive) {
    LoopbackServer server([](Exchange& exchange) { exchange.Reply(200, "ok"); });
    auto request = WebRequest::Get(server.Url("/"));
    request->SendWebRequest();
    // The returned condition holds its own reference to the request, so a coroutine or frame loop
    // can wait on it after the caller has let go.
    engine::Until until = request->Wait();
    std::weak_ptr<WebRequest> alive = request;
    request.reset();
    ASSERT_FALSE(alive.expired());
    EXPECT_TRUE(WaitUntil(until.ready));
    EXPECT_EQ(alive.lock()->Text(), "ok");
    // Dropping the condition releases the request, which also shows that the transport keeps no
    // reference once the transfer is over.
    until = {};
    EXPECT_TRUE(alive.expired());
}

TEST_F(WebRequestTest, HttpErrorsAreProtocolErrorsWithBody) {
    LoopbackServer server([](Exchange& exchange) {
        // The path chooses the status: "/404" loses its slash and becomes 404.
        exchange.Reply(std::stoi(exchange.Target().substr(1)), "details");
    });
    const struct {
        int status;
        const char* error;
    } cases[] = {
        {404, "HTTP/1.1 404 Not Found"},
        {500, "HTTP/1.1 500 Internal Server Error"},
    };
    for (const auto& c : cases) {
        auto request = Fetch(server.Url(std::string("/").append(std::to_string(c.status))));
        EXPECT_EQ(request->Result(), WebResult::ProtocolError) << c.status;
        EXPECT_EQ(request->ResponseCode(), c.status);
        // The error text is the status line as the server sent it, and the body stays readable
        // beside it.
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_EQ(request->Text(), "details");
    }
}

TEST_F(WebRequestTest, FollowsAtMostFiveRedirects) {
    LoopbackServer server([](Exchange& exchange) {
        if (exchange.Target() == "/moved") {
            exchange.Reply(302, "", "Location: /missing\r\n");
            return;
        }
        if (exchange.Target() == "/missing") {
            exchange.Reply(404, "gone");
            return;
        }
        // Counts down: "/hop/5" leads to "/hop/4" and so on to "/hop/0", which is five redirects
        // before the answer. "/hop/6" needs a sixth, one more than allowed.
        const int left = std::stoi(exchange.Target().substr(std::string("/hop/").size()));
        if (left == 0) {
            exchange.Reply(200, "arrived");
        } else {
            exchange.Reply(302, "", "Location: /hop/" + std::to_string(left - 1) + "\r\n");
        }
    });
    auto five = Fetch(server.Url("/hop/5"));
    EXPECT_EQ(five->Result(), WebResult::Success) << five->Error();
    EXPECT_EQ(five->Text(), "arrived");
    // Url keeps the address that was asked for, not the one the redirects ended at.
    EXPECT_EQ(five->Url(), server.Url("/hop/5"));

    auto six = Fetch(server.Url("/hop/6"));
    // Too many redirects count as a connection error although the server answered each time, for
    // no final answer was reached.
    EXPECT_EQ(six->Result(), WebResult::ConnectionError);
    EXPECT_THAT(six->Error(), HasSubstr("redirects"));

    // The answer at the end of the chain decides: one redirect followed by a 404 is a protocol
    // error with the body of the 404.
    auto moved = Fetch(server.Url("/moved"));
    EXPECT_EQ(moved->Result(), WebResult::ProtocolError);
    EXPECT_EQ(moved->Error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(moved->Text(), "gone");
}

TEST_F(WebRequestTest, RefusedConnectionIsConnectionError) {
    SilentPort closed(false);
    auto request = Fetch(closed.Url());
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    EXPECT_THAT(request->Error(), HasSubstr("connect"));
    // No HTTP answer arrived, so the code stays 0.
    EXPECT_EQ(request->ResponseCode(), 0);
}

TEST_F(WebRequestTest, SilentServerStalls) {
    SetStall(0.5);
    SilentPort silent(true);
    const auto start = Clock::now();
    auto request = Fetch(silent.Url());
    // The lower bound shows that the request really waited for the limit and didn't fail for
    // another reason at once; the 50 ms below half a second leave room for timer rounding.
    EXPECT_GE(Clock::now() - start, 450ms);
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    EXPECT_THAT(request->Error(), HasSubstr("stalled"));
}

TEST_F(WebRequestTest, StallMeansSilenceNotDuration) {
    SetStall(1.0);
    // The lambda refers to the server it is passed to. That works because the handler first runs
    // when a request arrives, after construction has finished.
    LoopbackServer server([&server](Exchange& exchange) {
        exchange.Write(Exchange::StatusLine(200) + "\r\nTransfer-Encoding: chunked\r\n\r\n");
        if (exchange.Target() == "/trickle") {
            // Fifteen chunks 100 ms apart take about 1.5 s, longer than the limit of 1 s, but no
            // gap comes near it. A limit on total duration would fail this transfer.
            for (int i = 0; i < 15; ++i) {
                exchange.Write(Exchange::Chunk("x"));
                std::this_thread::sleep_for(100ms);
            }
        } else {
            exchange.Write(Exchange::Chunk("partial"));
            // Held longer than the stall limit, so the client gives up first. The server's
            // destructor opens the gate, and the test needn't sit out the gate's own ten seconds.
            server.gate.WaitOpen();
        }
        exchange.Write(Exchange::Chunk(""));
    });

    auto trickle = Fetch(server.Url("/trickle"));
    EXPECT_EQ(trickle->Result(), WebResult::Success) << trickle->Error();
    EXPECT_EQ(trickle->Text(), std::string(15, 'x'));

    auto partial = Fetch(server.Url("/partial"));
    EXPECT_EQ(partial->Result(), WebResult::ConnectionError);
    EXPECT_THAT(partial->Error(), HasSubstr("stalled"));
    // The part that arrived before the silence is discarded, so a failed request doesn't pass off
    // half a body as a whole one.
    EXPECT_TRUE(partial->Bytes().empty());
}

// curl hands over a header line only once it is complete; a byte inside one is still a sign of
// life.
TEST_F(WebRequestTest, AnyByteResetsTheStallTimerInsideAHeaderLine) {
    SetStall(0.5);
    LoopbackServer server([](Exchange& exchange) {
        // One line that takes three stall limits to arrive, a byte every tenth of one.
        const std::string line = "X-Padding: " + std::string(20, 'p') + "\r\n";
        exchange.Write(Exchange::StatusLine(200) + "\r\n");
        // The line has 33 bytes, which take about 1.65 s at 50 ms each. A timer reset only by
        // complete header lines would run out at 0.5 s.
        for (const char byte : line) {
            if (!exchange.Write(std::string_view(&byte, 1)))
                return;
            std::this_thread::sleep_for(50ms);
        }
        // Sent in one piece once the slow line is complete; the declared length lets the client
        // finish after "ok".
        exchange.Write("Content-Length: 2\r\n\r\nok");
    });
    auto request = Fetch(server.Url("/"));
    EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
    EXPECT_EQ(request->Text(), "ok");
}

// A request's own limits only ever tighten the platform's.
TEST_F(WebRequestTest, PerRequestLimitsTightenThePlatformsOnly) {
    LoopbackServer server([](Exchange& exchange) {
        if (exchange.Target() == "/trickle") {
            exchange.Write(Exchange::StatusLine(200) + "\r\nContent-Length: 1000\r\n\r\n");
            // Five seconds of it: far past the deadline, and short if the deadline fails.
            for (int i = 0; i < 100 && exchange.Write("x"); ++i)
                std::this_thread::sleep_for(50ms);
            return;
        }
        exchange.Reply(200, std::string(2000, 'b'));
    });
    // A zero timeout or body size sets no limit of the request's own: the second case has timeout
    // 0 and still ends on its body limit, not on a deadline. A zero platform value leaves the
    // default in place. Where both body limits are set, the smaller one counts: 5000 against 1500
    // fails the 2000-byte body at 1500. The last deadline, 1e10 seconds, would be 1e19
    // nanoseconds, more than a signed 64-bit count can hold, so it has to be clamped or compared
    // without overflow.
    const struct {
        const char* name;
        const char* target;
        double timeout;
        std::size_t maxBody;
        std::size_t platformMaxBody;
        WebResult result;
        const char* error;
    } cases[] = {
        {"a deadline ends a steady trickle", "/trickle", 0.5, 0, 0, WebResult::ConnectionError,
         "Transfer timed out: not finished within 0.5 seconds"},
        {"a smaller body limit", "/body", 0, 1000, 0, WebResult::DataProcessingError,
         "body exceeds 1000 bytes"},
        {"a larger body limit keeps the platform's", "/body", 0, 5000, 1500,
         WebResult::DataProcessingError, "body exceeds 1500 bytes"},
        {"within every limit", "/body", 5, 5000, 0, WebResult::Success, ""},
        {"a deadline centuries away", "/body", 1e10, 5000, 0, WebResult::Success, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.platformMaxBody)
            SetLimit(c.platformMaxBody);
        auto request = WebRequest::Get(server.Url(c.target));
        // The request's limits are set before it is sent, so they cover the whole transfer.
        request->SetTimeout(c.timeout);
        request->SetMaxBodyBytes(c.maxBody);
        const auto start = Clock::now();
        request->SendWebRequest();
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        // Three seconds lie between the deadline of 0.5 s and the five seconds of trickle, so a
        // request that ignored its deadline would be noticed here.
        EXPECT_LT(Clock::now() - start, 3s);
        EXPECT_EQ(request->Result(), c.result);
        EXPECT_EQ(request->Error(), c.error);
        // Back to the default, or the platform limit of 1500 would also apply to the cases after
        // it.
        SetLimit(web::WebLimits{}.maxBodyBytes);
    }
}

TEST_F(WebRequestTest, TruncatedBodyIsConnectionError) {
    LoopbackServer server([](Exchange& exchange) {
        // Ten of the promised hundred bytes are sent, and the server closes the connection when
        // the handler returns.
        exchange.Write(Exchange::StatusLine(200) + "\r\nContent-Length: 100\r\n\r\n0123456789");
    });
    auto request = Fetch(server.Url("/"));
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    // The wording is left open; what counts is that there is a reason and that the ten bytes
    // aren't delivered.
    EXPECT_FALSE(request->Error().empty());
    EXPECT_TRUE(request->Bytes().empty());
}

// A gzip member of stored deflate blocks, so it is larger than the data it carries.
std::string StoredGzip(std::string_view data) {
    // The gzip trailer needs the CRC-32 of the uncompressed data, worked out here bit by bit,
    // lowest bit first.
    std::uint32_t crc = ~0u;
    for (const unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is
            // mixed in only when that bit is set, with no branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    crc = ~crc;
    // Gzip and deflate store numbers with the low byte first: 0x1234 in two bytes becomes 0x34,
    // 0x12. Higher bytes are dropped, which also cuts the inverted block length to its 16 bits.
    auto littleEndian = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
        }
        return out;
    };
    // A stored block holds at most 65535 bytes; the last one is marked final.
    std::string out("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    std::size_t at = 0;
    // Runs at least once, so empty data still gets the final block that a deflate stream needs.
    do {
        const auto block =
            static_cast<std::uint32_t>(std::min<std::size_t>(data.size() - at, 65535));
        // The flag is 1 when this block reaches the end of the data: 70000 bytes give a block of
        // 65535 with flag 0, then one of 4465 with flag 1.
        out += at + block == data.size() ? '\x01' : '\x00';
        out +=
            littleEndian(block, 2) + littleEndian(~block, 2) + std::string(data.substr(at, block));
        at += block;
    } while (at < data.size());
    const auto size = static_cast<std::uint32_t>(data.size());
    return out + littleEndian(crc, 4) + littleEndian(size, 4);
}

TEST_F(WebRequestTest, BodyLimitAppliesToTheDecodedBody) {
    LoopbackServer server([](Exchange& exchange) {
        const std::string& target = exchange.Target();
        // The number after the last slash is the decoded size, so "/gzip/1001" asks for 1001 bytes
        // whatever the encoding.
        const std::string body(std::stoul(target.substr(target.rfind('/') + 1)), 'b');
        if (target.starts_with("/gzip/")) {
            exchange.Reply(200, StoredGzip(body), "Content-Encoding: gzip\r\n");
        } else if (target.starts_with("/chunked/")) {
            exchange.Write(Exchange::StatusLine(200) + "\r\nTransfer-Encoding: chunked\r\n\r\n");
            // Chunked answers declare no length, so the limit can only be noticed while the data
            // arrives. With 3000 bytes the first half of 1500 already exceeds 1000.
            const std::size_t half = body.size() / 2;
            exchange.Write(Exchange::Chunk(std::string_view(body).substr(0, half)));
            exchange.Write(Exchange::Chunk(std::string_view(body).substr(half)));
            exchange.Write(Exchange::Chunk(""));
        } else {
            exchange.Reply(200, body);
        }
    });
    // The limit is inclusive: 1000 bytes pass and 1001 fail. The gzip answer for 1000 bytes is
    // 1023 on the wire, with 10 of header, 5 of block header and 8 of trailer, so its success
    // shows that encoded bytes aren't what is counted.
    const struct {
        std::size_t limit;
        const char* target;
        WebResult result;
        std::size_t size;
    } cases[] = {
        {1000, "/plain/1000", WebResult::Success, 1000},
        {1000, "/plain/1001", WebResult::DataProcessingError, 0},
        {1000, "/chunked/1000", WebResult::Success, 1000},
        {1000, "/chunked/3000", WebResult::DataProcessingError, 0},
        {1000, "/gzip/1000", WebResult::Success, 1000},
        {1000, "/gzip/1001", WebResult::DataProcessingError, 0},
    };
    for (const auto& c : cases) {
        SetLimit(c.limit);
        auto request = Fetch(server.Url(c.target));
        EXPECT_EQ(request->Result(), c.result) << c.target << " " << request->Error();
        // A body over the limit leaves nothing behind, not even the part that would have fitted.
        EXPECT_EQ(request->Bytes().size(), c.size) << c.target;
        if (c.result == WebResult::DataProcessingError) {
            EXPECT_EQ(request->Error(), "body exceeds " + std::to_string(c.limit) + " bytes");
        }
    }
}

TEST_F(WebRequestTest, DeclaredOversizeFailsWithoutWaitingForTheBody) {
    SetLimit(1000);
    LoopbackServer server([&server](Exchange& exchange) {
        // Five bytes of a declared 1 MiB are sent, far below the limit of 1000, so only the header
        // can reveal the excess.
        exchange.Write(Exchange::StatusLine(200) + "\r\nContent-Length: 1048576\r\n\r\nstart");
        server.gate.WaitOpen();
    });
    auto request = Fetch(server.Url("/"));
    // The kind of error tells the cases apart: a client that waited for the body would report a
    // stall, which is a connection error.
    EXPECT_EQ(request->Result(), WebResult::DataProcessingError);
    EXPECT_EQ(request->Error(), "body exceeds 1000 bytes");
}

// A request that keeps only its body's start holds no more than that, however long, chunked or
// well packed the body is, and still learns its whole length; the body limit counts every
// decoded byte, kept or not.
TEST_F(WebRequestTest, AKeptStartCostsOnlyItselfAndTheLimitCountsDecodedBytes) {
    constexpr std::size_t kKept = 64 * 1024;
    std::string pattern(1u << 20, '\0');
    // The pattern repeats every 23 bytes, which divides no power of two, so a block dropped or
    // moved at a usual buffer size would show in the comparison.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>('a' + i % 23);
    const std::string bomb = webtest::GzipOfZeros(64u << 20);
    // The packed body is under 1 MiB and the lower gzip limit below is 8 MiB, so that case can
    // fail only by its decoded size of 64 MiB.
    ASSERT_LT(bomb.size(), 1u << 20);
    LoopbackServer server([&](Exchange& exchange) {
        const std::string& target = exchange.Target();
        if (target == "/gzip") {
            exchange.Reply(200, bomb, "Content-Encoding: gzip\r\n");
        } else if (target == "/chunked") {
            exchange.Write(Exchange::StatusLine(200) + "\r\nTransfer-Encoding: chunked\r\n\r\n");
            // Ten chunks of 100,000 bytes and one of 48,576; substr shortens the last by itself.
            for (std::size_t at = 0; at < pattern.size(); at += 100'000)
                exchange.Write(Exchange::Chunk(std::string_view(pattern).substr(at, 100'000)));
            exchange.Write(Exchange::Chunk(""));
        } else {
            exchange.Reply(200, pattern);
        }
    });
    storage_test::TempDir dir;
    {
        // The inner scope closes the file, so its contents are written out before a request reads
        // it.
        std::ofstream file(dir / "answer.bin", std::ios::binary);
        file << pattern;
    }
    // Length is the size of the whole decoded body, not of the kept part, and zero after a
    // failure. The last case sets the limit one byte below the body: it has to fail although the
    // 64 KiB kept would fit easily.
    const struct {
        const char* name;
        std::string url;
        std::size_t limit;
        WebResult result;
        std::uint64_t length;
        char first;
    } cases[] = {
        {"plain", server.Url("/plain"), 512u << 20, WebResult::Success, 1u << 20, 'a'},
        {"chunked", server.Url("/chunked"), 512u << 20, WebResult::Success, 1u << 20, 'a'},
        {"a file", "file://" + (dir / "answer.bin").string(), 512u << 20, WebResult::Success,
         1u << 20, 'a'},
        {"1/1000 gzip", server.Url("/gzip"), 512u << 20, WebResult::Success, 64u << 20, '\0'},
        {"1/1000 gzip over the limit", server.Url("/gzip"), 8u << 20,
         WebResult::DataProcessingError, 0, 0},
        {"plain over the limit", server.Url("/plain"), (1u << 20) - 1,
         WebResult::DataProcessingError, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLimit(c.limit);
        auto request = WebRequest::Get(c.url);
        // Set before sending, as it governs how the arriving body is stored.
        request->SetKeptBodyBytes(kKept);
        request->SendWebRequest();
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), c.result) << request->Error();
        EXPECT_EQ(request->BodyLength(), c.length);
        // Capacity rather than size is checked: a buffer that had grown to the full body and was
        // then cut would have the right size but would still hold the memory.
        EXPECT_LE(request->Bytes().capacity(), kKept);
        if (c.result != WebResult::Success) {
            EXPECT_EQ(request->Error(), "body exceeds " + std::to_string(c.limit) + " bytes");
            continue;
        }
        // Fatal, since the lines below read the first byte and compare the kept bytes with the
        // pattern.
        ASSERT_EQ(request->Bytes().size(), kKept);
        EXPECT_EQ(request->Bytes().front(), static_cast<std::uint8_t>(c.first));
        // The gzip body consists of zeros, so its first byte is all there is to compare; the
        // others must match the start of the pattern.
        if (c.first != '\0') {
            EXPECT_TRUE(
                std::equal(request->Bytes().begin(), request->Bytes().end(), pattern.begin()));
        }
    }
}

// Keeps what a request hands it, the largest chunk, and fails from a chosen write on.
class RecordingSink : public web::BodySink {
public:
    // Zero means that no write fails; 2 lets the first write through and fails the second and all
    // later ones.
    explicit RecordingSink(int failFrom = 0) : m_failFrom(failFrom) {}
    bool Write(std::span<const std::uint8_t> chunk) override {
        // Counted before the failure check, so the failing write is included and a transfer that
        // goes on after it would show as a higher number.
        ++writes;
        if (m_failFrom > 0 && writes >= m_failFrom) {
            m_error = std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        largest = std::max(largest, chunk.size());
        bytes.append(chunk.begin(), chunk.end());
        return true;
    }
    // Drops the bytes of an abandoned answer; the write count and the largest chunk go on over the
    // whole request.
    bool Restart() override {
        bytes.clear();
        return true;
    }
    std::error_code Error() const override { return m_error; }

    std::string bytes;
    std::size_t largest = 0;
    int writes = 0;

private:
    int m_failFrom;
    std::error_code m_error;
};

// A sink gets the body chunk by chunk, from a file and over HTTP in each framing, never the whole
// of it at once and never more than the request's limit; the request keeps none of it.
TEST_F(WebRequestTest, ABodySinkTakesTheBodyInChunksWithinTheSameLimit) {
    // The five extra bytes keep the size off any round buffer boundary, so the last chunk is a
    // short one.
    std::string body((3u << 20) + 5, '\0');
    // The bytes are computed from their positions, so chunks lost, repeated or delivered out of
    // order change the result.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 2654435761u) >> 13);
    storage_test::TempDir dir;
    storage_test::WriteText(dir / "body.bin", body);
    LoopbackServer server([&body](Exchange& exchange) {
        const std::string& target = exchange.Target();
        if (target == "/gzip") {
            exchange.Reply(200, StoredGzip(body), "Content-Encoding: gzip\r\n");
        } else if (target == "/chunked") {
            exchange.Write(Exchange::StatusLine(200) + "\r\nTransfer-Encoding: chunked\r\n\r\n");
            // HTTP chunks of 1 MiB, three full ones and one of 5 bytes, are four times the largest
            // piece the sink may get, so they have to arrive split up.
            for (std::size_t at = 0; at < body.size(); at += 1u << 20)
                exchange.Write(Exchange::Chunk(std::string_view(body).substr(at, 1u << 20)));
            exchange.Write(Exchange::Chunk(""));
        } else {
            exchange.Reply(200, body);
        }
    });
    const std::string sources[] = {"file://" + (dir / "body.bin").string(), server.Url("/plain"),
                                   server.Url("/chunked"), server.Url("/gzip")};
    constexpr std::size_t kLargestChunk = 256 * 1024;
    for (const std::string& url : sources) {
        // The exact size has to pass and one byte less has to fail, for each source.
        for (const std::size_t limit : {body.size(), body.size() - 1}) {
            SCOPED_TRACE(url + ", limit " + std::to_string(limit));
            SetLimit(limit);
            // Shared ownership lets the test look into the sink after the request has finished
            // with it.
            auto sink = std::make_shared<RecordingSink>();
            auto request = WebRequest::Get(url);
            request->SetBodySink(sink);
            request->SendWebRequest();
            ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
            EXPECT_TRUE(request->Bytes().empty());
            EXPECT_LE(sink->largest, kLargestChunk);
            // Holds for the failing limit too: the byte that crosses it must not reach the sink.
            EXPECT_LE(sink->bytes.size(), limit);
            if (limit == body.size()) {
                EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
                // Compared inside EXPECT_TRUE so that a mismatch prints a byte count and not 3 MiB
                // of data.
                EXPECT_TRUE(sink->bytes == body) << sink->bytes.size() << " bytes arrived";
            } else {
                EXPECT_EQ(request->Result(), WebResult::DataProcessingError);
                EXPECT_EQ(request->Error(), "body exceeds " + std::to_string(limit) + " bytes");
            }
        }
    }

    // A sink that fails stops the transfer at once, with its reason.
    SetLimit(web::WebLimits{}.maxBodyBytes);
    for (const std::string& url : sources) {
        SCOPED_TRACE(url);
        // Every source delivers more than one chunk, as 3 MiB exceed the largest chunk size, so a
        // second write is certain to come.
        auto sink = std::make_shared<RecordingSink>(2);
        auto request = WebRequest::Get(url);
        request->SetBodySink(sink);
        request->SendWebRequest();
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), WebResult::DataProcessingError);
        // The system's text for the sink's error code is passed on, so the user learns why storing
        // failed. A sink's failure counts as a processing error, not as a connection error.
        EXPECT_EQ(request->Error(), "could not store the body: No space left on device");
        // Two writes exactly: the one that succeeded and the one that failed. A third would mean
        // that the transfer went on.
        EXPECT_EQ(sink->writes, 2);
    }
}

TEST_F(WebRequestTest, ReadsLocalFiles) {
    const std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) /
        ("web_request_" + std::to_string(getpid()) + ".bin");  // test processes may run at once
    // At 64 MiB the file is far larger than one read would usually return, so it has to be put
    // together from many.
    std::vector<std::uint8_t> content(64u << 20);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    }
    {
        // The stream is closed at the end of this scope, which flushes the file before the request
        // opens it.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }

    auto request = Fetch("file://" + path.string());
    // Removed before the expectations, so a failed check leaves nothing behind; the second request
    // then uses the same path as a missing file.
    std::filesystem::remove(path);
    EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
    // EXPECT_TRUE avoids printing both 64 MiB vectors when they differ.
    EXPECT_TRUE(request->Bytes() == content);
    EXPECT_EQ(request->DownloadProgress(), 1.0f);

    auto missing = Fetch("file://" + path.string());
    EXPECT_EQ(missing->Result(), WebResult::ConnectionError);
    EXPECT_THAT(missing->Error(), HasSubstr("Couldn't open file"));
}

// A FIFO would block its reader until a writer comes, a device may never end, and a folder has no
// content: none is read, and web requests go on meanwhile.
TEST_F(WebRequestTest, OnlyRegularFilesAreReadAndNoneHoldsTheOtherRequests) {
    storage_test::TempDir dir;
    storage_test::Fifo fifo(dir / "fifo");
    ASSERT_TRUE(fifo.Made());
    SetLimit(1u << 20);  // so a reader that did read the device would stop
    LoopbackServer server([](Exchange& exchange) { exchange.Reply(200, "web"); });
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"a FIFO", fifo.Path().string()},
                 {"a device", "/dev/zero"},
                 {"a folder", dir.Path().string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file request goes first and is left running, so a transport that opened files on the
        // thread serving its transfers would hold up the web request sent next.
        auto file = WebRequest::Get("file://" + c.path);
        file->SendWebRequest();
        const auto start = Clock::now();
        auto web = Fetch(server.Url("/"));
        EXPECT_EQ(web->Result(), WebResult::Success) << web->Error();
        // Well under the 5 s limits, so a web request that got through only after the file gave up
        // would be noticed.
        EXPECT_LT(Clock::now() - start, 1s) << "the web request waited behind the file";
        ASSERT_TRUE(WaitUntil([&] { return file->IsDone(); }));
        EXPECT_EQ(file->Result(), WebResult::ConnectionError);
        // The three kinds give the same error, with the path as it was asked for.
        EXPECT_EQ(file->Error(), "Couldn't open file " + c.path + ": not a regular file");
        EXPECT_TRUE(file->Bytes().empty());
    }
}

// The asset folder's own name may hold characters that mean something in an address.
TEST_F(WebRequestTest, AssetAddressesReadTheFolderTheyName) {
    storage_test::TempDir dir;
    // The assets path belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const std::string savedAssets = engine::Application::AssetsPath();
    // Unescaped, "#" would start a fragment and "?" a query, "%41" would be read as "A", and the
    // last name needs its UTF-8 bytes preserved.
    const char* const names[] = {"with space", "hash#x", "query?x", "pct%41", "ключ"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(dir / name / "addons");
        // The file holds the name of its folder, so the text that comes back tells which folder
        // was really read. The file's own name has a space, which tests escaping of the relative
        // part too.
        storage_test::WriteText(dir / name / "addons" / "a b.mcaddon", name);
    }
    // What "pct%41" would read if the escape were taken as one.
    std::filesystem::create_directories(dir / "pctA" / "addons");
    storage_test::WriteText(dir / "pctA" / "addons" / "a b.mcaddon", "another folder");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        engine::Application::SetAssetsPath((dir / name).string());
        auto request = Fetch(engine::Application::AssetsUrl("addons/a b.mcaddon"));
        EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
        EXPECT_EQ(request->Text(), name);
    }
    engine::Application::SetAssetsPath(savedAssets);
}

TEST_F(WebRequestTest, ConcurrentRequestsGetTheirOwnAnswers) {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    // Each answer waits for the other request, so only transfers that overlap succeed.
    LoopbackServer server([&](Exchange& exchange) {
        // Both handlers run on their own connection threads, so the counter is changed and read
        // under this lock.
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        // The first handler sleeps here until the second arrives and notifies; for the second the
        // condition already holds. If the transfers ran one after the other, the first would never
        // see 2, and the time limit turns that into a failure and not a hang.
        if (!changed.wait_for(lock, 10s, [&] { return arrived == 2; })) {
            exchange.Reply(503, "");
            return;
        }
        exchange.Reply(200, exchange.Target());
    });
    auto first = WebRequest::Get(server.Url("/first"));
    auto second = WebRequest::Get(server.Url("/second"));
    first->SendWebRequest();
    second->SendWebRequest();
    ASSERT_TRUE(WaitUntil([&] { return first->IsDone() && second->IsDone(); }));
    EXPECT_EQ(first->Result(), WebResult::Success);
    // The echoed targets show that each body went to the request that asked for it, though both
    // were in flight together.
    EXPECT_EQ(first->Text(), "/first");
    EXPECT_EQ(second->Result(), WebResult::Success);
    EXPECT_EQ(second->Text(), "/second");
}

TEST_F(WebRequestTest, ReportsProgressAndPendingWorkWhileInFlight) {
    LoopbackServer server([&server](Exchange& exchange) {
        // Headers and half of the declared 1000 bytes go out in one write, and the rest waits at
        // the gate, which pins the progress at 500 / 1000.
        exchange.Write(Exchange::StatusLine(200) + "\r\nContent-Length: 1000\r\n\r\n" +
                       std::string(500, 'h'));
        if (server.gate.WaitOpen()) {
            exchange.Write(std::string(500, 'h'));
        }
    });
    const int pendingBefore = ExternalWork::Pending();
    auto request = WebRequest::Get(server.Url("/"));
    request->SendWebRequest();
    // Checked straight after sending: the request counts as pending work from the call itself, not
    // from the first byte received.
    EXPECT_EQ(ExternalWork::Pending(), pendingBefore + 1);

    // Waits for the half to arrive, which may take several reads. The next line then expects
    // exactly 0.5, as nothing more can come while the gate is shut.
    ASSERT_TRUE(WaitUntil([&] { return request->DownloadProgress() >= 0.5f; }));
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.5f);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(ExternalWork::Pending(), pendingBefore + 1);

    server.gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebResult::Success);
    EXPECT_EQ(request->Bytes().size(), 1000u);
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
    // Once IsDone is true the work must already be off the count, with no further wait.
    EXPECT_EQ(ExternalWork::Pending(), pendingBefore);
}

TEST_F(WebRequestTest, DestroyingTheTransportAbortsTransfersInFlight) {
    SilentPort silent(true);
    const int pendingBefore = ExternalWork::Pending();
    auto request = WebRequest::Get(silent.Url());
    request->SendWebRequest();
    // The kernel holds the connection by now, so the transfer is under way and not merely queued
    // when the transport goes.
    ASSERT_TRUE(WaitUntil([&] { return silent.HasWaitingConnection(); }));

    // The fixture passed its transport on without keeping a pointer, so setting null releases it.
    // Its end has to finish the open request before this call returns, which is why IsDone is
    // checked without polling.
    web::SetTransport(nullptr);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    EXPECT_EQ(request->Error(), "aborted");
    // An aborted request also leaves the pending count, or code waiting for outside work to finish
    // would wait for ever.
    EXPECT_EQ(ExternalWork::Pending(), pendingBefore);
}

}  // namespace

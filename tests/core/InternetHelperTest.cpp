/*
 * Sends real connection probes through curl to loopback servers and checks the answer handed to
 * the callback, the log line and the memory a long reply may hold. No scene is loaded: the first
 * Instance call creates the helper in the fixture's scene, so overrides for its host and deadline
 * are set before that call. Answers arrive while the test runs frames, whereas the servers'
 * handlers work beside them, so the request counts they share are atomic.
 */
#include "core/InternetHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/web/LoopbackServer.h"

using coretest::AppFixture;

namespace {

// One way a host can behave and what the probe must make of it. The gate lets an answer hold the
// connection open without replying.
struct ProbeCase {
    const char* name;
    std::function<void(webtest::Exchange&, webtest::Gate&)> answer;  // null: a closed port
    bool connected;
    const char* logPrefix;
    engine::LogLevel level;
};

TEST(InternetHelper, EachResultClassGivesItsAnswerAndOneLogLine) {
    const ProbeCase cases[] = {
        {"ok", [](webtest::Exchange& e, webtest::Gate&) { e.Reply(200, "hello"); }, true,
         "CheckConnection:\nReceived hello", engine::LogLevel::Info},
        {"404", [](webtest::Exchange& e, webtest::Gate&) { e.Reply(404, "missing"); }, false,
         "CheckConnection: HTTP Error: ", engine::LogLevel::Error},
        {"refused", nullptr, false, "CheckConnection: Error: ", engine::LogLevel::Error},
        {"silent", [](webtest::Exchange&, webtest::Gate& held) { held.WaitOpen(); }, false,
         "CheckConnection: Error: ", engine::LogLevel::Error},
    };
    for (const ProbeCase& c : cases) {
        AppFixture app;
        // Tight limits end the silent case quickly. They are set after the fixture is built,
        // because its constructor saves the limits in force and its destructor puts those back.
        web::SetLimits({1.0, 0.5, 1u << 20});
        webtest::Gate release;  // declared before the server, so it outlives its handlers
        std::optional<webtest::LoopbackServer> server;
        std::string host = app.closedPort.Host();
        if (c.answer) {
            auto answer = c.answer;
            server.emplace([answer, &release](webtest::Exchange& e) { answer(e, release); });
            host = server->Host();
        }
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", host}});
        engine::ScopedLogCapture log;
        std::optional<bool> answer;
        int calls = 0;
        InternetHelper::Instance()->CheckInternetConnection([&](bool r) {
            answer = r;
            ++calls;
        });
        ASSERT_TRUE(app.RunUntil([&] { return answer.has_value(); })) << c.name;
        ASSERT_TRUE(app.RunUntilIdle())
            << c.name;  // the request is over: no second answer can come
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(*answer, c.connected) << c.name;
        auto lines = log->Lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].text.rfind(c.logPrefix, 0), 0u) << c.name << ": " << lines[0].text;
        EXPECT_EQ(lines[0].level, c.level) << c.name;
        if (!c.connected) {
            EXPECT_GT(lines[0].text.size(), std::string(c.logPrefix).size())
                << "error text missing";
        }
        // Lets the silent case's handler return before the server is destroyed at the end of this
        // round.
        release.Open();
    }
}

TEST(InternetHelper, TwoProbesInOneFrameGetTheirOwnAnswers) {
    AppFixture app;
    std::atomic<int> served = 0;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        int n = ++served;
        e.Reply(200, "answer" + std::to_string(n));
    });
    app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", server.Host()}});
    engine::ScopedLogCapture log;
    int first = 0, second = 0;
    // Each answer adds 1 for true and 100 for false, so a final 1 means exactly one call with
    // true; two such calls would give 2. Which probe is served first is left open, so the log is
    // searched for both replies in any order.
    InternetHelper::Instance()->CheckInternetConnection([&](bool r) { first += r ? 1 : 100; });
    InternetHelper::Instance()->CheckInternetConnection([&](bool r) { second += r ? 1 : 100; });
    ASSERT_TRUE(app.RunUntil([&] { return first && second; }));
    ASSERT_TRUE(app.RunUntilIdle());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(served.load(), 2);
    EXPECT_TRUE(log->Contains("CheckConnection:\nReceived answer1"));
    EXPECT_TRUE(log->Contains("CheckConnection:\nReceived answer2"));
}

TEST(InternetHelper, ProbeWithoutCallbackStillSendsAndLogs) {
    AppFixture app;
    std::atomic<int> served = 0;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        ++served;
        e.Reply(200, "x");
    });
    app.Scene().SetOverrides(
        {{"", "InternetHelper", "probeHost", "127.0.0.1:" + std::to_string(server.Port())}});
    engine::ScopedLogCapture log;
    InternetHelper::Instance()->CheckInternetConnection(nullptr);
    // With no callback to wait on, the log line is the sign that the probe has finished.
    ASSERT_TRUE(app.RunUntil([&] { return log->Contains("CheckConnection:\nReceived x"); }));
    EXPECT_EQ(served.load(), 1);
}

// Hands transfers on to the real transport and keeps them, so a test can see what one held.
class RecordingTransport : public web::WebTransport {
public:
    explicit RecordingTransport(std::shared_ptr<web::WebTransport> next)
        : m_next(std::move(next)) {}
    void Start(std::shared_ptr<web::Transfer> transfer) override {
        // Stored before the move, which leaves the parameter empty. The kept pointer also holds
        // the transfer alive after the request ends, so its body can still be examined.
        transfers.push_back(transfer);
        m_next->Start(std::move(transfer));
    }
    std::vector<std::shared_ptr<web::Transfer>> transfers;

private:
    std::shared_ptr<web::WebTransport> m_next;
};

// A probe answer is logged whole while it is short, as always; a long one by its start, cut
// between characters, and its length. However long it is, or however well packed, the probe
// holds no more than its kept start, and the answer still means a connection.
TEST(InternetHelper, ALongAnswerIsLoggedByItsStartAndItsLength) {
    // The lengths written out below hold only for a limit of 4096: one byte over is 4097, and 4095
    // + 2 + 4 is 4101. There the two-byte character fills bytes 4096 and 4097, so the cut moves
    // back to 4095. For gzip the unpacked length is logged, 64 * 1048576 = 67108864.
    const std::size_t n = InternetHelper::kLoggedBodyBytes;
    const std::string twoByte = "\xc3\xa9";  // é
    const struct {
        const char* name;
        std::string body;
        std::string logged;
        const char* headers = "";
    } cases[] = {
        {"at the limit", std::string(n, 'a'), std::string(n, 'a')},
        {"one byte over", std::string(n + 1, 'b'), std::string(n, 'b') + "... (4097 bytes)"},
        {"a character across the cut", std::string(n - 1, 'c') + twoByte + "tail",
         std::string(n - 1, 'c') + "... (4101 bytes)"},
        {"8 MiB", std::string(8u << 20, 'd'), std::string(n, 'd') + "... (8388608 bytes)"},
        {"64 MiB of gzip in 64 KiB", webtest::GzipOfZeros(64u << 20),
         std::string(n, '\0') + "... (67108864 bytes)", "Content-Encoding: gzip\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        // Wraps the transport the fixture installed, so this comes after the fixture and before
        // the probe.
        auto recorder = std::make_shared<RecordingTransport>(web::GetTransport());
        web::SetTransport(recorder);
        webtest::LoopbackServer server(
            [&](webtest::Exchange& e) { e.Reply(200, c.body, c.headers); });
        app.Scene().SetOverrides(
            {{"", "InternetHelper", "probeHost", "127.0.0.1:" + std::to_string(server.Port())}});
        engine::ScopedLogCapture log;
        std::optional<bool> answer;
        InternetHelper::Instance()->CheckInternetConnection([&](bool r) { answer = r; });
        ASSERT_TRUE(app.RunUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(*answer);
        auto lines = log->Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string expected = "CheckConnection:\nReceived " + c.logged;
        const std::string& text = lines[0].text;
        // On failure this prints the size and the last 40 bytes, where EXPECT_EQ would print both
        // long strings. The min keeps the start position from wrapping round when the text is
        // shorter than 40.
        EXPECT_TRUE(text == expected)
            << text.size() << " bytes, ending "
            << text.substr(text.size() - std::min<size_t>(40, text.size()));
        ASSERT_EQ(recorder->transfers.size(), 1u);
        // Capacity is checked and not size, since memory set aside counts even when no bytes fill
        // it.
        EXPECT_LE(recorder->transfers[0]->Outcome().body.capacity(),
                  InternetHelper::kKeptBodyBytes);
    }
}

// Only silence was bounded before: a host that sends a byte now and then held an install tap for
// as long as it liked.
TEST(InternetHelper, ATricklingHostCountsAsNoConnectionAtTheDeadline) {
    AppFixture app;
    webtest::LoopbackServer server([](webtest::Exchange& e) {
        // At most 50 of the promised 1000 bytes follow, so the reply can never complete by itself.
        e.Write(webtest::Exchange::StatusLine(200) + "\r\nContent-Length: 1000\r\n\r\n");
        // Five seconds of it: far past the deadline, and short if the deadline fails.
        for (int i = 0; i < 50 && e.Write("x"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    app.Scene().SetOverrides(
        {{"", "InternetHelper", "probeHost", "127.0.0.1:" + std::to_string(server.Port())},
         {"", "InternetHelper", "timeoutSeconds", "1"}});
    engine::ScopedLogCapture log;
    std::optional<bool> answer;
    const auto start = std::chrono::steady_clock::now();
    InternetHelper::Instance()->CheckInternetConnection([&](bool r) { answer = r; });
    ASSERT_TRUE(app.RunUntil([&] { return answer.has_value(); }));
    // The server trickles for about 50 * 100 ms = 5 s, so an earlier answer comes from the 1
    // second deadline and not from the connection closing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(
        log->Contains("CheckConnection: Error: Transfer timed out: not finished within 1 seconds"));
}

// The helper is made on demand, with no scene loaded. A second call must return the same pointer,
// which must also be the component on the object named InternetHelper.
TEST(InternetHelper, InstanceCreatesItsObjectOnce) {
    AppFixture app;
    InternetHelper* first = InternetHelper::Instance();
    EXPECT_EQ(first, InternetHelper::Instance());
    ASSERT_NE(app.Scene().Find("InternetHelper"), nullptr);
    EXPECT_EQ(app.Scene().Find("InternetHelper")->GetComponent<InternetHelper>(), first);
}

}  // namespace

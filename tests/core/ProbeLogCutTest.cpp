// The probe's long answer is logged by its first 4 KiB, cut between characters: a table of 1- to
// 4-byte characters starting at every offset around the cut.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

#include "CoreTestSupport.h"
#include "core/InternetHelper.h"
#include "platform/engine/Log.h"
#include "platform/ui/Utf8.h"
#include "platform/web/LoopbackServer.h"

namespace {

// Each round gives a loopback server a new body, runs the real probe against it and compares the
// single captured log line with one built here. The body is shared with the server's handler, so
// it changes only under the mutex and before the probe starts.
TEST(ProbeLogCut, ACharacterAcrossTheCutIsLeftOutWholeAndOneBeforeItIsKeptWhole) {
    const std::size_t n = InternetHelper::kLoggedBodyBytes;
    const std::string characters[] = {"#", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xae"};
    coretest::AppFixture app;
    std::mutex mutex;
    std::string body;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        std::lock_guard lock(mutex);
        e.Reply(200, body);
    });
    app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", server.Host()}});
    for (const std::string& character : characters) {
        // From a character that ends well before the cut to one that starts right on it.
        for (std::size_t start = n - 4; start <= n; ++start) {
            SCOPED_TRACE(std::to_string(character.size()) + "-byte character at byte " +
                         std::to_string(start));
            // The 100 trailing bytes keep every answer longer than the cut, even when the
            // character starts right on it.
            const std::string answer = std::string(start, 'a') + character + std::string(100, 'z');
            {
                // The lock ends with this block: held through the wait below, it would block the
                // handler and the probe would get no answer.
                std::lock_guard lock(mutex);
                body = answer;
            }
            // With a cut at 4096, a 3-byte character at 4094 would end at 4097, so 4094 bytes are
            // kept; at 4093 it ends exactly at 4096 and stays. A 1-byte character is never across.
            const bool across = start < n && start + character.size() > n;
            const std::string kept = answer.substr(0, across ? start : n);
            engine::ScopedLogCapture log;
            std::optional<bool> connected;
            InternetHelper::Instance()->CheckInternetConnection([&](bool r) { connected = r; });
            ASSERT_TRUE(app.RunUntil([&] { return connected.has_value(); }));
            EXPECT_TRUE(*connected);
            const auto lines = log->Lines();
            ASSERT_EQ(lines.size(), 1u);
            const std::string expected = "CheckConnection:\nReceived " + kept + "... (" +
                                         std::to_string(answer.size()) + " bytes)";
            // Compared as a bool so that a failure prints two sizes, not two texts of about 4 KiB.
            EXPECT_TRUE(lines[0].text == expected)
                << "logged " << lines[0].text.size() << " bytes, expected " << expected.size();
            EXPECT_TRUE(ui::IsValidUtf8(lines[0].text)) << "no character is cut in two";
        }
    }
}

}  // namespace

/*
 * Checks the download of a text over HTTP against a local server, with no outside network. Each
 * download is asynchronous, so the tests keep the app running until the callback or the end of the
 * pending work is seen. A successful response hands over its body, even an empty one, while a
 * failure hands over an empty optional.
 */
#include "ads/TextDownloader.h"

#include <gtest/gtest.h>

#include "core/CoreTestSupport.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/web/LoopbackServer.h"

namespace {

// An empty body with status 200 arrives as an empty string and not as nullopt, so callers can tell
// an empty document from a failed download.
TEST(TextDownloader, HandsOverTheBodyOnSuccessAndNothingOnAnyFailure) {
    struct Case {
        const char* name;
        int status;  // 0: a port held closed
        const char* body;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a document", 200, R"({"AppId": "x"})", R"({"AppId": "x"})"},
        {"an empty body", 200, "", ""},
        {"not found", 404, "missing", std::nullopt},
        {"a server error", 500, "oops", std::nullopt},
        {"no connection", 0, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coretest::AppFixture app;
        webtest::LoopbackServer server([&](webtest::Exchange& e) { e.Reply(c.status, c.body); });
        std::string url = c.status ? server.Url("/doc") : app.closedPort.Url("/doc");
        int calls = 0;
        // Starts as a text that no case expects, so a callback that did not store its argument
        // cannot pass for nullopt or an empty body.
        std::optional<std::string> received = "unset";
        TextDownloader::Instance()->DownloadConfig(
            url, [&](const std::optional<std::string>& text, const std::string&) {
                ++calls;
                received = text;
            });
        ASSERT_TRUE(app.RunUntil([&] { return calls > 0; }));
        EXPECT_EQ(received, c.expected);
        // Runs on until nothing is left to do, so a repeated request would have time to raise the
        // count above one.
        ASSERT_TRUE(app.RunUntilIdle());
        EXPECT_EQ(calls, 1) << "nothing is retried";
    }
}

// The first Instance call creates the object and the second returns the same one. With a null
// callback the download must still run to its end without logging anything.
TEST(TextDownloader, CreatesItsOwnObjectOnceAndSkipsANullCallback) {
    coretest::AppFixture app;
    webtest::LoopbackServer server([&](webtest::Exchange& e) { e.Reply(200, "text"); });
    TextDownloader* downloader = TextDownloader::Instance();
    ASSERT_NE(downloader, nullptr);
    EXPECT_EQ(downloader->GetGameObject().Name(), "TextDownloader");
    EXPECT_EQ(TextDownloader::Instance(), downloader);
    EXPECT_FALSE(downloader->GetGameObject().IsKeptAcrossSceneLoads());

    engine::ScopedLogCapture log;
    downloader->DownloadConfig(server.Url("/doc"), nullptr);
    EXPECT_EQ(engine::ExternalWork::Pending(), 1);
    ASSERT_TRUE(app.RunUntil([] { return engine::ExternalWork::Pending() == 0; }));
    // One more frame after the work count drops to zero lets anything left for the main thread run
    // before the log is read.
    app.engine.RunFrame();
    EXPECT_TRUE(log->Lines().empty());
}

}  // namespace

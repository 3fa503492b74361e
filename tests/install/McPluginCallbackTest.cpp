/*
 * Checks how calls from the platform plugin's thread reach the game's actions through a
 * McPluginCallback. Invoke takes a method name and a span of values, tells at once whether it
 * accepts the call, and leaves an accepted one in the main-thread queue; the log line and the
 * action follow when that queue is drained, by a frame or by hand. Calling onSuccess or onError
 * directly skips the queue. The InstallFixture comes first in each test because it empties the
 * queue and owns the engine.
 */
#include "install/McPluginCallback.h"

#include <gtest/gtest.h>

#include "InstallTestSupport.h"

namespace {

using bridge::Value;
using installtest::InstallFixture;

TEST(McPluginCallback, CallsFromThePluginsThreadRunOnTheMainThreadLater) {
    InstallFixture app;
    engine::ScopedLogCapture log;
    auto proxy = McPluginCallback::Create();
    ASSERT_TRUE(proxy->IsRegistered());
    std::vector<std::string> ran;
    std::thread::id where;
    proxy->OnOperationSuccess = [&] {
        ran.push_back("success");
        where = std::this_thread::get_id();
    };
    proxy->OnOperationError = [&](const std::string& message) {
        ran.push_back("error:" + message);
    };

    std::thread plugin([&] {
        EXPECT_TRUE(proxy->Invoke("onSuccess", {}));
        const Value message = std::string("disk full");
        EXPECT_TRUE(proxy->Invoke("onError", std::span(&message, 1)));
    });
    plugin.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs on the plugin's thread";
    EXPECT_TRUE(log->Lines().empty());

    // One frame runs both queued calls, in the order they were made.
    app.engine.RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"success", "error:disk full"}));
    EXPECT_EQ(where, std::this_thread::get_id());
    ASSERT_EQ(log->Lines().size(), 2u);
    EXPECT_EQ(log->Lines()[0],
              (engine::LogLine{engine::LogLevel::Info, "MinecraftCallback onSuccess"}));
    EXPECT_EQ(log->Lines()[1],
              (engine::LogLine{engine::LogLevel::Info, "MinecraftCallback onError: disk full"}));
}

TEST(McPluginCallback, ErrorMessagesReachTheActionAsGiven) {
    InstallFixture app;
    auto proxy = McPluginCallback::Create();
    struct Case {
        Value message;
        const char* expected;
    };
    // A null message is accepted like a string and arrives as empty text, while the line break and
    // the trailing space are kept.
    const Case cases[] = {
        {std::string("Minecraft is not installed"), "Minecraft is not installed"},
        {std::string(""), ""},
        {bridge::Null{}, ""},
        {std::string("line one\nline two "), "line one\nline two "},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        std::vector<std::string> received;
        proxy->OnOperationError = [&](const std::string& message) { received.push_back(message); };
        ASSERT_TRUE(proxy->Invoke("onError", std::span(&c.message, 1)));
        engine::MainThreadQueue::Drain();
        EXPECT_EQ(received, std::vector<std::string>{c.expected});
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->Lines()[0].text, std::string("MinecraftCallback onError: ") + c.expected);
    }
}

TEST(McPluginCallback, UnsetActionsOnlyLog) {
    InstallFixture app;
    engine::ScopedLogCapture log;
    auto proxy = McPluginCallback::Create();
    // Called directly, not through Invoke, so both lines are logged without draining the queue.
    proxy->onSuccess();
    proxy->onError("lost");
    EXPECT_EQ(log->Lines().size(), 2u);
    EXPECT_TRUE(log->Contains("MinecraftCallback onSuccess"));
    EXPECT_TRUE(log->Contains("MinecraftCallback onError: lost"));
}

TEST(McPluginCallback, CallsOutsideTheInterfaceAreRefusedAndQueueNothing) {
    InstallFixture app;
    auto proxy = McPluginCallback::Create();
    const Value flag = true;
    const Value text = std::string("x");
    const Value two[] = {text, text};
    // Refused are an unknown name, an argument for onSuccess, which takes none, and for onError no
    // argument, a bool and two strings.
    EXPECT_FALSE(proxy->Invoke("onDone", {}));
    EXPECT_FALSE(proxy->Invoke("onSuccess", std::span(&text, 1)));
    EXPECT_FALSE(proxy->Invoke("onError", {}));
    EXPECT_FALSE(proxy->Invoke("onError", std::span(&flag, 1)));
    EXPECT_FALSE(proxy->Invoke("onError", two));
    EXPECT_TRUE(engine::MainThreadQueue::IsEmpty());
}

TEST(McPluginCallback, AProxyDroppedBeforeTheQueueRunsIsSkipped) {
    InstallFixture app;
    engine::ScopedLogCapture log;
    bool ran = false;
    auto proxy = McPluginCallback::Create();
    proxy->OnOperationSuccess = [&] { ran = true; };
    ASSERT_TRUE(proxy->Invoke("onSuccess", {}));
    // The call is still queued when the test lets go of the proxy, so the queue must not keep the
    // proxy alive; neither the action nor the log line follows.
    proxy.reset();
    app.engine.RunFrame();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log->Lines().empty());
}

}  // namespace

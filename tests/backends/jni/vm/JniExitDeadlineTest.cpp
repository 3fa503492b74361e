// The Java stand-ins' end once the app's exit deadline has come or passed: the wait handed to
// Java is none at all, never a negative one that Java would take for "forever".

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "JvmTestSupport.h"
#include "backends/jni/JniBridge.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/engine/PromptExit.h"
#include "platform/storage/TempDir.h"

namespace {

using namespace std::chrono_literals;

struct PromptExitReset {
    PromptExitReset() { engine::PromptExit::Reset(); }
    ~PromptExitReset() { engine::PromptExit::Reset(); }
};

TEST(JniExitDeadline, AJobRunningAtOrPastTheDeadlineIsLeftBehindAtOnce) {
    jnitest::VmMessagesCheck messages;
    storage_test::TempDir dir;
    const struct {
        const char* name;
        std::chrono::milliseconds pastBy;
    } cases[] = {{"at the deadline", 0ms}, {"past it", 40ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptExitReset reset;
        auto bridge = jni::JniBridge::Start(jnitest::SharedVm(), {dir.Path(), false, {}});
        ASSERT_TRUE(bridge) << bridge.Error();
        auto blocker = bridge::ClassHandle::Find("com.addonshowcase.bridgetest.Blocker");
        ASSERT_TRUE(blocker) << blocker.Error();
        auto ask = [&](const char* method) {
            auto answer = blocker.Value().CallStatic<bool>(method);
            EXPECT_TRUE(answer) << answer.Error();
            return answer && answer.Value();
        };
        auto waitFor = [&](const char* method) {
            for (int i = 0; i < 5000 && !ask(method); ++i)
                std::this_thread::sleep_for(1ms);
            return ask(method);
        };
        ASSERT_TRUE(ask("Post"));
        ASSERT_TRUE(waitFor("Started"));
        engine::PromptExit::Begin(0ms);
        std::this_thread::sleep_for(c.pastBy);
        // A wrong wait blocks until this releases the job, after 3 s, so it fails, not hangs.
        std::promise<void> ended;
        std::thread releaser([&, over = ended.get_future()] {
            if (over.wait_for(3s) == std::future_status::timeout) {
                EXPECT_TRUE(blocker.Value().CallStatic("Release"));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        bridge.Value().reset();
        const auto took = std::chrono::steady_clock::now() - start;
        ended.set_value();
        releaser.join();
        EXPECT_LT(took, 1s);
        EXPECT_FALSE(ask("Finished")) << "left behind";
        EXPECT_TRUE(engine::PromptExit::AnyAbandoned());
        EXPECT_TRUE(blocker.Value().CallStatic("Release"));
        EXPECT_TRUE(waitFor("Finished")) << "the job left behind still runs";
    }
}

}  // namespace

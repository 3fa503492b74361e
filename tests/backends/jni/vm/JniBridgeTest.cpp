#include "backends/jni/JniBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "JvmTestSupport.h"
#include "backends/desktop/StandInContract.h"
#include "backends/jni/JniBackend.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/engine/PromptExit.h"
#include "platform/storage/TempDir.h"

namespace standintest {
namespace {

struct JavaStandIns {
    using Bridge = jni::JniBridge;
    std::unique_ptr<Bridge> Install(const desktop::DesktopBridgeOptions& options) {
        auto started = jni::JniBridge::Start(jnitest::SharedVm(), options);
        EXPECT_TRUE(started) << started.Error();
        return started ? std::move(started.Value()) : nullptr;
    }
    jnitest::VmMessagesCheck messages;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(JavaStandIns, StandInContract, JavaStandIns);

namespace {

using namespace std::chrono_literals;

struct PromptExitReset {
    PromptExitReset() { engine::PromptExit::Reset(); }
    ~PromptExitReset() { engine::PromptExit::Reset(); }
};

// As the C++ stand-ins' thread: before the app exits, the end of the bridge lets the running job
// finish; once it is exiting, a job still running at the deadline, or once it has passed, is left
// behind at once and said to be. The wait handed to Java is then none at all, never a negative
// one that Java would take for "forever".
TEST(JniBridgeShutdown, WaitsForTheRunningJobOnlyUntilTheExitDeadline) {
    jnitest::VmMessagesCheck messages;
    storage_test::TempDir dir;
    const struct {
        const char* name;
        std::optional<std::chrono::milliseconds> deadline;  // none: the app is not exiting
        std::chrono::milliseconds pastBy;                   // how long after Begin the end comes
    } cases[] = {{"not exiting", std::nullopt, 0ms},
                 {"before the deadline", 50ms, 0ms},
                 {"at the deadline", 0ms, 0ms},
                 {"past it", 0ms, 40ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptExitReset reset;
        const bool exiting = c.deadline.has_value();
        auto bridge = jni::JniBridge::Start(jnitest::SharedVm(), {dir.Path(), false, {}});
        ASSERT_TRUE(bridge) << bridge.Error();
        // Held on to: the handle outlives the bridge, as the VM and its classes do.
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
        if (exiting) {
            engine::PromptExit::Begin(*c.deadline);
            std::this_thread::sleep_for(c.pastBy);
        }
        // Releases the job after 100 ms when the app is not exiting; when it is, only if the
        // bridge's end is still waiting after 3 s (so a wrong wait fails instead of hanging).
        std::promise<void> ended;
        std::thread releaser([&, over = ended.get_future()] {
            if (over.wait_for(exiting ? 3s : 100ms) == std::future_status::timeout) {
                EXPECT_TRUE(blocker.Value().CallStatic("Release"));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        bridge.Value().reset();
        const auto took = std::chrono::steady_clock::now() - start;
        ended.set_value();
        releaser.join();
        EXPECT_LT(took, 1s);
        EXPECT_EQ(ask("Finished"), !exiting) << (exiting ? "left behind" : "waited for");
        EXPECT_EQ(engine::PromptExit::AnyAbandoned(), exiting);
        EXPECT_TRUE(blocker.Value().CallStatic("Release"));
        EXPECT_TRUE(waitFor("Finished")) << "the job left behind still runs";
    }
}

}  // namespace
}  // namespace standintest

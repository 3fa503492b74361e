#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "backends/desktop/WorkerThread.h"
#include "platform/engine/PromptExit.h"

namespace {

using namespace std::chrono_literals;

void WaitUntil(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag.load(); ++i)
        std::this_thread::sleep_for(1ms);
}

struct PromptExitReset {
    PromptExitReset() { engine::PromptExit::Reset(); }
    ~PromptExitReset() { engine::PromptExit::Reset(); }
};

// Before the app exits, shutting down lets the running job finish; once it is exiting, a job
// still running at the deadline is left behind and said to be, and what it uses stays valid.
TEST(WorkerThreadShutdown, WaitsForTheRunningJobOnlyUntilTheExitDeadline) {
    PromptExitReset reset;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto job = [release, started, finished] {
        started->store(true);
        while (!release->load())
            std::this_thread::sleep_for(1ms);
        finished->store(true);
    };
    {
        desktop::WorkerThread thread;
        ASSERT_TRUE(thread.Post(job));
        WaitUntil(*started);
        std::thread releaser([release] {
            std::this_thread::sleep_for(100ms);
            release->store(true);
        });
        thread.Shutdown();
        releaser.join();
        EXPECT_TRUE(finished->load()) << "no deadline yet: the job ran to its end";
        EXPECT_FALSE(engine::PromptExit::AnyAbandoned());
    }
    release->store(false);
    started->store(false);
    finished->store(false);
    {
        desktop::WorkerThread thread;
        ASSERT_TRUE(thread.Post(job));
        WaitUntil(*started);
        engine::PromptExit::Begin(50ms);
        auto start = std::chrono::steady_clock::now();
        thread.Shutdown();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_FALSE(finished->load());
        EXPECT_TRUE(engine::PromptExit::AnyAbandoned());
        EXPECT_FALSE(thread.Post(job)) << "a shut-down thread takes no more work";
    }
    // The thread left behind still runs on what it shares with the job.
    release->store(true);
    WaitUntil(*finished);
    EXPECT_TRUE(finished->load());
}

}  // namespace

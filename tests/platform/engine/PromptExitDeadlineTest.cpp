// The hard stop of a stuck teardown is timed from the exit deadline: never before the deadline
// and its grace have passed, and not later for a second countdown asked for meanwhile.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/engine/PromptExit.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(PromptExitDeadline, AStuckTeardownEndsAtTheDeadlinePlusItsGraceAndNoSooner) {
    constexpr auto kGrace = 100ms;
    const struct {
        const char* name;
        std::chrono::milliseconds budget;
        std::chrono::milliseconds secondBeginAfter;  // 0: none
        std::chrono::milliseconds ends;              // after the first Begin
    } cases[] = {
        {"with a budget", 300ms, 0ms, 400ms},
        {"with no budget: at the deadline", 0ms, 0ms, 100ms},
        {"a second countdown moves nothing", 300ms, 250ms, 400ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        pid_t child = fork();
        if (child == 0) {
            engine::PromptExit::ArmHardStop(kGrace);
            engine::PromptExit::Begin(c.budget, 7);
            if (c.secondBeginAfter > 0ms) {
                std::this_thread::sleep_for(c.secondBeginAfter);
                engine::PromptExit::Begin(1000ms, 9);
            }
            std::this_thread::sleep_for(20s);  // a teardown that hangs
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const auto took = Clock::now() - start;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 7) << "the first countdown's status";
        EXPECT_GE(took, c.ends) << "not before the deadline and its grace";
        EXPECT_LT(took, c.ends + 700ms);
    }
}

}  // namespace

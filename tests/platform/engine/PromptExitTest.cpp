#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/engine/PromptExit.h"

namespace {

using namespace std::chrono_literals;

// In the program, teardown that outlasts the exit deadline is cut short with the run's status;
// without the hard stop armed (a test process, an embedder) nothing is.
TEST(PromptExit, AnArmedHardStopEndsAStuckTeardownWithTheRunsStatus) {
    for (bool armed : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            if (armed)
                engine::PromptExit::ArmHardStop(50ms);
            engine::PromptExit::Begin(50ms, 7);
            std::this_thread::sleep_for(armed ? 20s : 300ms);  // a teardown that hangs
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), armed ? 7 : 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
}

}  // namespace

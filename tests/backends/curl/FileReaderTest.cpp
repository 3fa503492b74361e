#include "backends/curl/FileReader.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/PromptExit.h"
#include "platform/storage/TempDir.h"
#include "platform/web/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;

// A file of several chunks, read by a reader that waits at the gate after each chunk, so the test
// decides when the read is "under way" instead of racing a fast disk.
class FileReaderStop : public testing::Test {
protected:
    void SetUp() override { storage_test::WriteText(dir / "big.bin", std::string(4u << 20, 'x')); }
    void TearDown() override { engine::PromptExit::Reset(); }

    std::shared_ptr<web::Transfer> StartRead() {
        auto transfer = std::make_shared<web::Transfer>("file://" + (dir / "big.bin").string(),
                                                        web::WebLimits{});
        reader->Enqueue(transfer);
        EXPECT_TRUE(gate.WaitForPasser()) << "the read never got to its first chunk";
        return transfer;
    }
    void ExpectAborted(const web::Transfer& transfer) {
        EXPECT_EQ(transfer.Outcome().result, web::WebResult::ConnectionError);
        EXPECT_EQ(transfer.Outcome().error, "aborted");
        EXPECT_TRUE(transfer.Outcome().body.empty());
        EXPECT_EQ(chunks.load(), 1) << "chunks read after the stop";
    }

    storage_test::TempDir dir;
    webtest::StepGate gate;
    std::atomic<int> chunks{0};
    std::unique_ptr<web::FileReader> reader = std::make_unique<web::FileReader>([this] {
        ++chunks;
        gate.Pass();
    });
};

TEST_F(FileReaderStop, AStopEndsTheReadUnderWayAtItsNextChunk) {
    auto transfer = StartRead();
    reader->Stop();
    gate.Close();  // every later chunk passes at once: only the stop can end the read early
    reader.reset();
    ASSERT_TRUE(transfer->IsDone());
    ExpectAborted(*transfer);
}

TEST_F(FileReaderStop, TeardownWaitsForAHeldReadOnlyUntilTheExitDeadline) {
    auto transfer = StartRead();
    engine::PromptExit::Begin(50ms);
    reader.reset();
    EXPECT_TRUE(engine::PromptExit::AnyAbandoned());
    EXPECT_FALSE(transfer->IsDone()) << "the reader is still held at the gate";
    // The thread left behind still has its state, and ends the read once let go.
    gate.Close();
    transfer->WaitDone();
    ExpectAborted(*transfer);
}

}  // namespace

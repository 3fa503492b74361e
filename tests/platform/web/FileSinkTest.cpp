/*
 * Drives web::FileSink against real files in a temporary folder: one test writes, restarts and
 * closes, the other forces a failure through the process's file size limit. The calls run in a set
 * order, because a restart, a close and a failure change what later calls return. The outcome is
 * read back from the file or from the error the sink holds.
 */
#include "platform/web/FileSink.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/TempDir.h"

namespace {

// The span borrows the string's storage; a temporary passed inside a Write call lives until that
// whole expression ends.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileSink, WritesInOrderAndARestartDropsWhatCameBefore) {
    storage_test::TempDir dir;
    const auto path = dir / "body";
    storage_test::WriteText(path, "an older file, longer than what follows");
    std::error_code error;
    auto sink = web::FileSink::Open(path, error);
    ASSERT_TRUE(sink) << error.message();
    EXPECT_EQ(storage_test::ReadText(path), "") << "opened truncated";
    EXPECT_TRUE(sink->Write(Bytes("interim ")));
    // The final read shows that the eight bytes of "interim " are gone and that "one " starts at
    // offset 0.
    EXPECT_TRUE(sink->Restart());
    for (const char* part : {"one ", "two ", "three"})
        EXPECT_TRUE(sink->Write(Bytes(part)));
    // Close yields an error value that is false on success.
    EXPECT_FALSE(sink->Close());
    EXPECT_EQ(storage_test::ReadText(path), "one two three");
    EXPECT_FALSE(sink->Write(Bytes("late"))) << "closed";
}

TEST(FileSink, TheFirstFailureStopsItAndStays) {
    storage_test::TempDir dir;
    std::error_code error;
    EXPECT_FALSE(web::FileSink::Open(dir / "missing" / "body", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    auto sink = web::FileSink::Open(dir / "body", error);
    ASSERT_TRUE(sink) << error.message();
    // Files may grow to 1 KiB only: the second chunk crosses it.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Crossing the limit raises SIGXFSZ, which ends the process by default; when ignored, the
    // write fails with an error instead.
    auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool first = sink->Write(Bytes(std::string(1000, 'a')));
    const bool second = sink->Write(Bytes(std::string(1000, 'b')));
    // Restored before the expectations, since a failure report written to a log file would meet
    // the 1 KiB limit too.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousSignal);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(sink->Error(), std::errc::file_too_large);
    EXPECT_FALSE(sink->Write(Bytes("c"))) << "nothing more after a failure";
    EXPECT_FALSE(sink->Restart());
    EXPECT_EQ(sink->Close(), std::errc::file_too_large);
}

}  // namespace

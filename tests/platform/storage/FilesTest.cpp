/*
 * Exercises reading, writing, deleting and existence checks on real files, each test in its own
 * temporary folder, and looks at what is left on disk as well as at the returned result. Rules
 * shared by the in-place and the atomic writer run over one table of function pointers. Their
 * failures are tested apart, because they promise different things: the atomic writer keeps the
 * old target, while the in-place one removes a file it has truncated and could not finish.
 * Failures are provoked through the system itself, with permissions, size limits, a running
 * program and FIFOs, and child processes take the limits and kills that would harm the test
 * process.
 */
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Files;
using storage_test::EntryNames;
using storage_test::ReadText;
using storage_test::TempDir;
using storage_test::WriteText;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Byte i is i * 31 + seed, cut to eight bits: with seed 7 the bytes start 7, 38, 69, and byte 9 is
// 286 - 256 = 30. Two different seeds differ at every position, so a mix of two patterns can't
// equal either of them.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return bytes;
}

using Writer = bool (*)(const fs::path&, const Bytes&, std::error_code*);
struct NamedWriter {
    const char* name;
    Writer write;
};
// Tests that loop over this table state what both writers must do, so an entry added here is held
// to all of those rules.
const NamedWriter kWriters[] = {{"WriteAllBytes", &Files::WriteAllBytes},
                                {"WriteAllBytesAtomic", &Files::WriteAllBytesAtomic}};

TEST(FilesTest, WritersRoundTripAnyBytesOverLongerOldContent) {
    // An empty file, bytes that text handling would spoil (zeros and line breaks), and a payload
    // of 300 KiB.
    const Bytes payloads[] = {{}, {0x00, 0xff, '\n', 0x00, '\r'}, Pattern(300 * 1024, 7)};
    for (const auto& writer : kWriters) {
        for (const auto& payload : payloads) {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(payload.size()) +
                         " bytes");
            TempDir dir;
            // The old content is longer than every payload, so a writer that failed to cut the
            // file would leave a tail of 'x' behind.
            WriteText(dir / "data.bin", std::string(400 * 1024, 'x'));
            ASSERT_TRUE(writer.write(dir / "data.bin", payload, nullptr));
            EXPECT_EQ(Files::ReadAllBytes(dir / "data.bin"), payload);
            // A temp file left beside the target would show up as a second entry.
            EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"data.bin"});
        }
    }
}

TEST(FilesTest, WritersFailIntoMissingFolderWithoutCreatingIt) {
    for (const auto& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        std::error_code error;
        EXPECT_FALSE(writer.write(dir / "missing" / "data.bin", ToBytes("x"), &error));
        EXPECT_EQ(error, std::errc::no_such_file_or_directory);
        EXPECT_TRUE(EntryNames(dir.Path()).empty());
    }
}

// Only a regular file within the size limit is read; a FIFO (which would wait for a writer) and a
// device (which may never end) are refused at once.
TEST(FilesTest, ReadAllBytesReportsWhyItFailed) {
    TempDir dir;
    // With the default patience, a read that wrongly blocks on opening the FIFO is let go after
    // about two seconds and then fails the checks.
    storage_test::Fifo fifo(dir / "fifo");
    ASSERT_TRUE(fifo.Made());
    fs::create_symlink("/dev/zero", dir / "zero");
    WriteText(dir / "ten", "0123456789");
    const struct {
        const char* name;
        fs::path path;
        std::size_t maxBytes;
        std::error_code error;
    } cases[] = {
        {"missing", dir / "missing", SIZE_MAX,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"a folder", dir.Path(), SIZE_MAX, std::make_error_code(std::errc::is_a_directory)},
        {"a FIFO", dir / "fifo", SIZE_MAX, Files::NotRegularFile()},
        // Capped, so a reader that did read the device would stop.
        {"a link to a device", dir / "zero", 1u << 20, Files::NotRegularFile()},
        {"over the size limit", dir / "ten", 9, std::make_error_code(std::errc::file_too_large)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        // Comparing with nullopt tells a failure from an empty file, which would give an empty
        // vector instead.
        EXPECT_EQ(Files::ReadAllBytes(c.path, &error, c.maxBytes), std::nullopt);
        EXPECT_EQ(error, c.error) << error.message();
    }
    // The limit is inclusive: the same ten bytes refused with a limit of 9 are read in full with
    // 10.
    EXPECT_EQ(Files::ReadAllBytes(dir / "ten", nullptr, 10), ToBytes("0123456789"));
    EXPECT_EQ(Files::NotRegularFile().message(), "not a regular file");
}

TEST(FilesTest, ExistenceChecksTellFilesFromFolders) {
    TempDir dir;
    WriteText(dir / "file", "x");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link-to-file");
    fs::create_symlink(dir / "folder", dir / "link-to-folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    struct Case {
        const char* name;
        bool file;
        bool folder;
    };
    // Links are judged by what they point at, so a dangling one counts as neither file nor folder.
    // `Exists` answers for files only: it is false for a folder that is there.
    const Case cases[] = {{"file", true, false},         {"folder", false, true},
                          {"link-to-file", true, false}, {"link-to-folder", false, true},
                          {"dangling", false, false},    {"missing", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Files::Exists(dir / c.name), c.file);
        EXPECT_EQ(Files::DirectoryExists(dir / c.name), c.folder);
    }
}

TEST(FilesTest, DeleteRemovesFilesAndLinksButNotFolders) {
    TempDir dir;
    WriteText(dir / "file", "x");
    WriteText(dir / "target", "kept");
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_directory(dir / "folder");

    EXPECT_TRUE(Files::Delete(dir / "file"));
    EXPECT_FALSE(fs::exists(dir / "file"));
    EXPECT_TRUE(Files::Delete(dir / "link"));
    // Only the link itself goes; its target must survive.
    EXPECT_EQ(ReadText(dir / "target"), "kept");
    // A path that isn't there counts as deleted, so callers need no check beforehand.
    EXPECT_TRUE(Files::Delete(dir / "never-there"));

    std::error_code error;
    EXPECT_FALSE(Files::Delete(dir / "folder", &error));
    EXPECT_EQ(error, std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(FilesTest, CreateDirectoryMakesParentsAndFailsUnderAFile) {
    TempDir dir;
    EXPECT_TRUE(Files::CreateDirectory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    // A folder that already exists is a success, not an error.
    EXPECT_TRUE(Files::CreateDirectory(dir / "a" / "b"));

    WriteText(dir / "file", "x");
    // The file stands in the way once as the path itself and once as a parent. Only the presence
    // of an error is checked, not which one.
    for (const auto& path : {dir / "file", dir / "file" / "sub"}) {
        SCOPED_TRACE(path.string());
        std::error_code error;
        EXPECT_FALSE(Files::CreateDirectory(path, &error));
        EXPECT_TRUE(error);
    }
    EXPECT_EQ(ReadText(dir / "file"), "x");
}

TEST(FilesTest, AtomicWriteKeepsTheReplacedFilesMode) {
    TempDir dir;
    WriteText(dir / "private", "old");
    // An atomic write puts a new file in place of the old one, so the mode has to be carried over;
    // otherwise a private file could become readable by others.
    ASSERT_EQ(::chmod((dir / "private").c_str(), 0600), 0);
    ASSERT_TRUE(Files::WriteAllBytesAtomic(dir / "private", ToBytes("new")));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "private").c_str(), &info), 0);
    // The mask drops the file type bits that `st_mode` also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Each failure point of an atomic write must leave the old target as it was and no temp file.
TEST(FilesAtomicFailureTest, FailedRenameRemovesTheTempFile) {
    TempDir dir;
    // A file can't be renamed over a folder, so the write gets as far as its last step and fails
    // there, with the temp file already made.
    fs::create_directory(dir / "target");
    WriteText(dir / "target" / "inside", "old");
    std::error_code error;
    EXPECT_FALSE(Files::WriteAllBytesAtomic(dir / "target", ToBytes("new"), &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadText(dir / "target" / "inside"), "old");
}

TEST(FilesAtomicFailureTest, UnwritableFolderKeepsOldContent) {
    if (storage_test::RunningAsRoot())
        GTEST_SKIP() << "root ignores folder permissions; the other failure tests cover root";
    TempDir dir;
    WriteText(dir / "data", "old");
    // Mode 0500 still allows listing and reading but no new entries, so no temp file can be made.
    // The file "data" stays writable itself, so falling back to an in-place write would be caught
    // by the content check. TempDir restores the folder's mode before removing it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0500), 0);
    std::error_code error;
    EXPECT_FALSE(Files::WriteAllBytesAtomic(dir / "data", ToBytes("new"), &error));
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(ReadText(dir / "data"), "old");
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"data"});
}

// A file-size limit makes the write fail half way, for root too. It runs in a child process so
// the limit cannot leak into other tests.
void ExpectFailsHalfWayUnderASizeLimit(Writer write, const fs::path& path) {
    // Writing 64 KiB runs past the 4096-byte limit. By default SIGXFSZ would kill the process
    // there; ignored, it lets the write fail with an error that the writer must report. The child
    // passes its verdict back as its exit code, and 0 means the write failed with exactly that
    // error.
    EXPECT_EXIT(
        {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::error_code error;
            bool written = write(path, Pattern(64 * 1024, 1), &error);
            std::_Exit(!written && error == std::errc::file_too_large ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FilesAtomicFailureDeathTest, FailedWriteRemovesTheTempFile) {
    TempDir dir;
    WriteText(dir / "data", "old");
    ExpectFailsHalfWayUnderASizeLimit(&Files::WriteAllBytesAtomic, dir / "data");
    EXPECT_EQ(ReadText(dir / "data"), "old");
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"data"});
}

// An in-place write that fails half way leaves no part of the file to be taken for the whole;
// a file it can't open, or a device, stays as it was.
TEST(FilesInPlaceFailureDeathTest, AFailedWriteRemovesOnlyTheFileItTruncated) {
    TempDir dir;
    WriteText(dir / "shot", "old");
    ExpectFailsHalfWayUnderASizeLimit(&Files::WriteAllBytes, dir / "shot");
    EXPECT_FALSE(fs::exists(dir / "shot"));

    std::error_code error;
    // Writes to /dev/full fail for lack of space, so getting NotRegularFile instead shows that the
    // device was refused by its type before anything was written.
    EXPECT_FALSE(Files::WriteAllBytes("/dev/full", Pattern(16, 2), &error));
    EXPECT_EQ(error, Files::NotRegularFile());
    EXPECT_TRUE(fs::exists("/dev/full"));

    // A program being run can't be opened for writing, by root either.
    const fs::path busy = dir / "busy";
    // The test needs a running program whose file it may try to overwrite, hence a private copy.
    fs::copy_file("/bin/sleep", busy);
    const auto size = fs::file_size(busy);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(busy.c_str(), "busy", "30", nullptr);
        ::_exit(127);
    }
    const fs::path exe = "/proc/" + std::to_string(child) + "/exe";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code linkError;
    // Until `execl` has taken effect the child still runs the test's own binary and the copy can
    // be opened for writing. The link in /proc names the copy once it is running; the deadline
    // keeps a failed start from looping for good.
    while (fs::read_symlink(exe, linkError) != busy && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(Files::WriteAllBytes(busy, Pattern(16, 3), &error));
    EXPECT_EQ(error, std::errc::text_file_busy);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // An unchanged size shows that the file was neither truncated nor removed.
    EXPECT_EQ(fs::file_size(busy), size);
}

TEST(FilesAtomicFailureTest, KilledWriterLeavesOldOrNewContentInFull) {
    TempDir dir;
    const fs::path path = dir / "data";
    // Both versions have the same length but differ in every byte, so content has to be compared:
    // a size check would miss a mix.
    const Bytes versions[] = {Pattern(1 << 20, 1), Pattern(1 << 20, 2)};
    ASSERT_TRUE(Files::WriteAllBytes(path, versions[0]));
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Starting at 1 makes the first write replace version 0 with version 1, and later ones
            // alternate. The loop has no end of its own; only the kill stops the child.
            for (int i = 1;; ++i)
                Files::WriteAllBytesAtomic(path, versions[i % 2]);
        }
        // The delay grows from 1 ms to 34 ms over the twelve rounds, so the kills land at
        // different points of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round * 3));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child has been waited for, so nothing is still writing during this read. Leftover
        // temp files aren't checked, since a killed process can't clean up.
        auto content = Files::ReadAllBytes(path);
        ASSERT_TRUE(content);
        ASSERT_TRUE(*content == versions[0] || *content == versions[1])
            << "round " << round << ": " << content->size() << " bytes of mixed content";
    }
}

// An output path (a screenshot, a log) is written only as a regular file. Opening a FIFO for
// writing waits for a reader for good, and one with a reader, or a device, would take the bytes
// as if written: each is refused at once, and nothing reaches it.
TEST(FilesTest, OnlyARegularFileIsOpenedForWritingAndNothingElseIsWaitedFor) {
    TempDir dir;
    // Their own helper stays out of the way: it opens them as a writer after a while.
    storage_test::Fifo lonely(dir / "lonely-fifo", std::chrono::minutes(5));
    storage_test::Fifo read(dir / "read-fifo", std::chrono::minutes(5));
    ASSERT_TRUE(lonely.Made() && read.Made());
    // A non-blocking open for reading succeeds without a writer. Keeping it open means that a
    // writer's open would succeed at once, so this FIFO has to be refused for its type and not
    // because nobody reads it.
    const int reader = ::open(read.Path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(lonely.Path(), dir / "link-to-fifo");
    // Should an open wait, a reader comes after a while and lets it go, so the test fails
    // instead of hanging.
    std::atomic<bool> done = false;
    std::thread rescue([&] {
        // Waits about three seconds in short steps, so that once `done` is set the join below
        // returns quickly.
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        while (!done) {
            // Holding the read end for 20 ms is what releases a writer blocked in its open; the
            // loop repeats in case another open blocks later.
            const int late = ::open(lonely.Path().c_str(), O_RDONLY | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (late >= 0)
                ::close(late);
        }
    });
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"a FIFO without a reader", lonely.Path()},
        {"a FIFO with a reader", read.Path()},
        {"a link to a FIFO", dir / "link-to-fifo"},
        {"a device that takes anything", "/dev/null"},
        {"a folder", dir / "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool append : {false, true}) {
            const auto start = std::chrono::steady_clock::now();
            std::error_code error;
            const int fd = Files::OpenRegularFileForWriting(c.path, append, &error);
            // Closed before the checks, so a descriptor opened by mistake doesn't stay open as a
            // writer for the later cases.
            if (fd >= 0)
                ::close(fd);
            EXPECT_LT(fd, 0);
            EXPECT_EQ(error, Files::NotRegularFile()) << error.message();
            // One second is well below the three before the rescue starts, so an open that only
            // the rescue freed still fails here.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        }
        std::error_code error;
        EXPECT_FALSE(Files::WriteAllBytes(c.path, Pattern(16, 4), &error));
        EXPECT_EQ(error, Files::NotRegularFile()) << error.message();
        // The in-place writer deletes a file it failed to finish; that cleanup must not touch a
        // path it refused to open.
        EXPECT_TRUE(fs::exists(c.path)) << "what was there stays";
    }
    char byte = 0;
    // Zero means no writer has the FIFO open and a negative result that nothing is waiting; only a
    // positive count would mean that bytes got through.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO's reader got nothing";
    // Must come before the join, because the thread's second loop ends only on this flag.
    done = true;
    rescue.join();
    ::close(reader);

    // A link to a regular file is written through, as before.
    WriteText(dir / "real", "old");
    fs::create_symlink(dir / "real", dir / "link-to-file");
    EXPECT_TRUE(Files::WriteAllBytes(dir / "link-to-file", ToBytes("new")));
    EXPECT_EQ(ReadText(dir / "real"), "new");
}

}  // namespace

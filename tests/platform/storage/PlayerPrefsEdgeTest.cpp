// The prefs file's limits, each on its own, at the limit and one past it, for load and save alike:
// a file that Save writes must load again, and one that loads must save again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine/Log.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using storage_test::ReadText;
using storage_test::TempDir;
using storage_test::WriteText;

bool HasCorruptCopy(const fs::path& folder) {
    for (const auto& name : storage_test::EntryNames(folder)) {
        if (name.find(".corrupt-") != std::string::npos)
            return true;
    }
    return false;
}

// A file of exactly `bytes` bytes whose "pad" value fills it.
std::string FileOfSize(std::size_t bytes) {
    const std::string start = R"({"volume": "0.5", "pad": ")", end = "\"}";
    return start + std::string(bytes - start.size() - end.size(), 'p') + end;
}

// A file whose brackets nest `depth` levels, the outer object included.
std::string FileOfDepth(int depth) {
    return R"({"volume": "0.5", "nested": )" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
}

TEST(PlayerPrefsEdge, LoadTakesAFileAtEachLimitAndSetsAsideOneJustPast) {
    const std::size_t size = PlayerPrefs::kMaxFileBytes;
    const int depth = PlayerPrefs::kMaxDepth;
    const struct {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"size at the limit", FileOfSize(size), true},
        {"size one byte past", FileOfSize(size + 1), false},
        {"depth at the limit", FileOfDepth(depth), true},
        {"depth one level past", FileOfDepth(depth + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "prefs.json").string();
        WriteText(path, c.text);
        engine::ScopedLogCapture log;
        PlayerPrefs prefs(path);
        prefs.Load();
        EXPECT_EQ(prefs.GetString("volume"), c.loads ? "0.5" : "");
        EXPECT_EQ(HasCorruptCopy(dir.Path()), !c.loads);
        EXPECT_EQ(fs::exists(path), c.loads) << "a refused file is moved aside, not left";
    }
}

// Save's own form (indented, one line a key) is what must fit: values that make a file of
// exactly the limit are written and load back whole; one byte more is refused and the file on
// disk stays as it was.
TEST(PlayerPrefsEdge, SaveWritesAFileOfExactlyTheLimitAndRefusesOneByteMore) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    {
        PlayerPrefs probe(path);
        probe.SetString("pad", "");
        ASSERT_TRUE(probe.Save());
    }
    const std::size_t overhead = fs::file_size(path);
    const struct {
        const char* name;
        std::size_t fileBytes;
        bool saves;
    } cases[] = {
        {"at the limit", PlayerPrefs::kMaxFileBytes, true},
        {"one byte past", PlayerPrefs::kMaxFileBytes + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs earlier(path);
        earlier.SetString("pad", "earlier");
        ASSERT_TRUE(earlier.Save());
        const std::string before = ReadText(path);

        const std::string value(c.fileBytes - overhead, 'v');
        PlayerPrefs prefs(path);
        prefs.SetString("pad", value);
        engine::ScopedLogCapture log;
        EXPECT_EQ(prefs.Save(), c.saves);
        if (c.saves) {
            EXPECT_EQ(fs::file_size(path), c.fileBytes);
            PlayerPrefs reloaded(path);
            reloaded.Load();
            EXPECT_TRUE(reloaded.GetString("pad") == value) << "a file Save writes loads again";
            EXPECT_FALSE(HasCorruptCopy(dir.Path()));
        } else {
            EXPECT_TRUE(ReadText(path) == before) << "the file on disk stays";
            EXPECT_TRUE(prefs.GetString("pad") == value) << "kept in memory for a retry";
        }
    }
}

}  // namespace

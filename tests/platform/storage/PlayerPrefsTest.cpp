/*
 * Checks that preferences survive a save and a load through a JSON file, and what happens when
 * either step fails. Most of the checks follow one path: put a file or values in place, call Load
 * or Save, then look at the values in memory, the files in the folder and the captured log lines.
 * Unparsable files are moved aside under a new name, while paths that can't be read are left
 * alone. A failed Save keeps both the values in memory and any earlier file. Log capture is
 * scoped, so it has to start before the call whose messages are checked.
 */
#include "platform/storage/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::LogLine;
using engine::PlayerPrefs;
using engine::ScopedLogCapture;
using storage_test::EntryNames;
using storage_test::ReadText;
using storage_test::TempDir;
using storage_test::WriteText;

// Works on its own copy of the captured lines, so one capture can be asked again for another
// level.
std::vector<LogLine> LinesAt(ScopedLogCapture& capture, LogLevel level) {
    auto lines = capture->Lines();
    std::erase_if(lines, [level](const LogLine& line) { return line.level != level; });
    return lines;
}

// Finds files moved aside by the ".corrupt-" in their names; the original file and any others are
// dropped from the list.
std::vector<std::string> CorruptCopies(const fs::path& folder) {
    auto names = EntryNames(folder);
    std::erase_if(names, [](const std::string& n) { return n.find(".corrupt-") == n.npos; });
    return names;
}

// Entries that are easily lost or changed on the way through JSON: an empty key, an empty value,
// characters that need escaping, multi-byte UTF-8, and text that looks like JSON but must come
// back as a string.
const std::pair<std::string, std::string> kAwkwardEntries[] = {
    {"volume", "0.75"},
    {"", "empty key"},
    {"empty value", ""},
    {"quotes \" and \\ backslash", "line\nbreak\ttab\r\x01\x1f"},
    {"unicode", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
    {"json-looking", "{\"a\": [1, 2]}"},
};

TEST(PlayerPrefsTest, SavedValuesLoadIntoANewInstance) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    {
        // This instance is gone before the second one loads, so whatever the second finds must
        // have come from the file.
        PlayerPrefs prefs(path);
        prefs.Load();
        for (const auto& [key, value] : kAwkwardEntries)
            prefs.SetString(key, value);
        // Replaces the "0.75" set in the loop, so the reloaded value shows that the last one set
        // wins. That is why the loop below skips this key.
        prefs.SetString("volume", "0.5");
        prefs.SetString("deleted", "x");
        prefs.DeleteKey("deleted");
        ASSERT_TRUE(prefs.Save());
    }
    PlayerPrefs reloaded(path);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetString("volume"), "0.5");
    for (const auto& [key, value] : kAwkwardEntries) {
        if (key == "volume")
            continue;
        EXPECT_TRUE(reloaded.HasKey(key)) << key;
        // With "default" as the fallback, a lost entry can't pass for the one whose value is
        // really empty.
        EXPECT_EQ(reloaded.GetString(key, "default"), value) << key;
    }
    EXPECT_FALSE(reloaded.HasKey("deleted"));
    EXPECT_EQ(reloaded.GetString("deleted", "fallback"), "fallback");
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"prefs.json"});
}

TEST(PlayerPrefsTest, SaveWritesAPlainJsonObjectOfStrings) {
    TempDir dir;
    PlayerPrefs prefs((dir / "prefs.json").string());
    prefs.SetString("name", "Ann");
    prefs.SetString("level", "3");
    ASSERT_TRUE(prefs.Save());
    // Comparing parsed JSON leaves key order and spacing free. The level must stay the string "3",
    // not become a number.
    EXPECT_EQ(nlohmann::json::parse(ReadText(dir / "prefs.json")),
              nlohmann::json({{"name", "Ann"}, {"level", "3"}}));
}

TEST(PlayerPrefsTest, LoadReplacesValuesInMemory) {
    TempDir dir;
    WriteText(dir / "prefs.json", R"({"from file": "yes"})");
    PlayerPrefs prefs((dir / "prefs.json").string());
    // Set but not saved, so Load must drop it: it replaces the values rather than merging the file
    // into them.
    prefs.SetString("unsaved", "gone after load");
    prefs.Load();
    EXPECT_FALSE(prefs.HasKey("unsaved"));
    EXPECT_EQ(prefs.GetString("from file"), "yes");
}

TEST(PlayerPrefsTest, MissingFileLoadsEmptyQuietly) {
    TempDir dir;
    ScopedLogCapture capture;
    // Neither the file nor its folder exists. This is the normal first start, so Load must log
    // nothing and create nothing.
    PlayerPrefs prefs((dir / "none" / "prefs.json").string());
    prefs.Load();
    EXPECT_FALSE(prefs.HasKey("volume"));
    EXPECT_TRUE(capture->Lines().empty());
    EXPECT_TRUE(EntryNames(dir.Path()).empty());
}

TEST(PlayerPrefsTest, UnreadablePathIsLeftInPlaceWithAWarning) {
    TempDir dir;
    const fs::path path = dir / "prefs.json";
    // A folder stands where the file should be. It can't be read as a file, but its content is not
    // corrupt preferences either, so it must not be moved aside.
    fs::create_directory(path);
    WriteText(path / "inside", "user data");
    ScopedLogCapture capture;
    PlayerPrefs prefs(path.string());
    prefs.Load();
    EXPECT_EQ(LinesAt(capture, LogLevel::Warning).size(), 1u);
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());
    EXPECT_EQ(ReadText(path / "inside"), "user data");
}

TEST(PlayerPrefsTest, CorruptFileIsMovedAsideWithOneWarning) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason = nullptr;  // checked where given
    };
    // Over the limits, the file is never parsed: 1 MiB of '[' would cost some 80 MB.
    const std::string tooLarge =
        R"({"volume": "0.5", "pad": ")" + std::string(PlayerPrefs::kMaxFileBytes, 'p') + "\"}";
    // The outer object is the first level, so kMaxDepth arrays inside it go one too deep: 32
    // brackets reach level 33.
    const std::string tooDeep = R"({"volume": "0.5", "nested": )" +
                                std::string(PlayerPrefs::kMaxDepth, '[') +
                                std::string(PlayerPrefs::kMaxDepth, ']') + "}";
    // Several of these hold a readable volume entry before the fault, so keeping what was parsed
    // up to that point would fail the HasKey check below. 1e999 is valid JSON grammar but
    // overflows a double.
    const Case cases[] = {
        {"over the size limit", tooLarge, "(larger than 1048576 bytes)"},
        {"nested too deep", tooDeep, "(nested deeper than 32 levels)"},
        {"not JSON", "volume=0.5"},
        {"JSON array", R"(["volume", "0.5"])"},
        {"JSON string", R"("volume")"},
        {"truncated", R"({"volume": "0.5", "name": "An)"},
        {"trailing garbage", R"({"volume": "0.5"} x)"},
        {"empty file", ""},
        {"invalid UTF-8", "{\"volume\": \"\xff\"}"},
        {"a number too large for a double", R"({"volume": "0.5", "count": 1e999})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "prefs.json").string();
        WriteText(path, c.content);
        ScopedLogCapture capture;

        PlayerPrefs prefs(path);
        prefs.Load();

        EXPECT_FALSE(prefs.HasKey("volume"));
        // The file is moved, not copied: the original name must be free and the renamed file must
        // hold the same bytes.
        EXPECT_FALSE(fs::exists(path));
        auto copies = CorruptCopies(dir.Path());
        ASSERT_EQ(copies.size(), 1u);
        const fs::path aside = dir / copies[0];
        EXPECT_EQ(ReadText(aside), c.content);

        auto lines = capture->Lines();
        // Exactly one line over all levels, so an extra error or info line would fail too.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_TRUE(lines[0].text.starts_with("PlayerPrefs: " + path + " is corrupt ("))
            << lines[0].text;
        // Only the limit cases fix the reason. For the others, the wording between the checked
        // start and end of the message is left open.
        if (c.reason) {
            EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
        }
        EXPECT_TRUE(lines[0].text.ends_with("; moved aside to " + aside.string() +
                                            ", starting with empty preferences"))
            << lines[0].text;

        // The instance stays usable after the corruption: saving writes a new file under the
        // original name, and the copy moved aside must not change.
        prefs.SetString("volume", "1");
        EXPECT_TRUE(prefs.Save());
        EXPECT_EQ(ReadText(aside), c.content);
    }
}

// The largest and deepest file the limits allow still loads.
TEST(PlayerPrefsTest, AFileAtTheLimitsLoads) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    // One level for the object and kMaxDepth - 1 for the arrays make exactly 32, the deepest
    // nesting allowed.
    const std::string start = R"({"volume": "0.5", "nested": )" +
                              std::string(PlayerPrefs::kMaxDepth - 1, '[') +
                              std::string(PlayerPrefs::kMaxDepth - 1, ']') + R"(, "pad": ")";
    const std::string end = "\"}";
    // The padding fills whatever the start and end leave free, so the file is exactly
    // kMaxFileBytes long.
    WriteText(
        path,
        start + std::string(PlayerPrefs::kMaxFileBytes - start.size() - end.size(), 'p') + end);
    // Guards the sum above: a file that came out shorter would pass without testing the limit.
    ASSERT_EQ(fs::file_size(path), PlayerPrefs::kMaxFileBytes);
    ScopedLogCapture capture;
    PlayerPrefs prefs(path);
    prefs.Load();
    EXPECT_EQ(prefs.GetString("volume"), "0.5");
    // Checks that the file was not moved aside. The captured lines are not checked, as "nested" is
    // not a string value.
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());
}

// Neither a FIFO (which would wait for a writer) nor a device (which never ends) is read; each is
// left where it is.
TEST(PlayerPrefsTest, APathThatIsNotARegularFileIsNeverWaitedOn) {
    TempDir dir;
    storage_test::Fifo fifo(dir / "fifo.json");
    ASSERT_TRUE(fifo.Made());
    fs::create_symlink("/dev/zero", dir / "zero.json");
    for (const char* name : {"fifo.json", "zero.json"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        ScopedLogCapture capture;
        PlayerPrefs prefs(path);
        const auto start = std::chrono::steady_clock::now();
        prefs.Load();
        // A generous bound for refusing a path, yet short enough to expose a load that waits or
        // reads on and on.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        auto lines = capture->Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_EQ(lines[0].text, "PlayerPrefs: could not read " + path +
                                     " (not a regular file); starting with empty preferences");
        // symlink_status looks at the link itself, so this shows that zero.json is still in the
        // folder, not merely that the device exists.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
        EXPECT_TRUE(CorruptCopies(dir.Path()).empty());
    }
}

// A file that would not load again is not written; the one on disk stays.
TEST(PlayerPrefsTest, ValuesTooLargeToLoadAgainAreNotSaved) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    PlayerPrefs prefs(path);
    prefs.SetString("volume", "0.5");
    ASSERT_TRUE(prefs.Save());
    const std::string saved = ReadText(path);

    // The value alone is as long as the whole file may be, so its key, quotes and braces take the
    // output over the limit.
    prefs.SetString("huge", std::string(PlayerPrefs::kMaxFileBytes, 'h'));
    ScopedLogCapture capture;
    EXPECT_FALSE(prefs.Save());
    auto errors = LinesAt(capture, LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The message goes on with sizes, which are left unchecked so that the test doesn't depend on
    // the exact byte count.
    EXPECT_TRUE(
        errors[0].text.starts_with("PlayerPrefs: could not save " + path + ": the values take "))
        << errors[0].text;
    // The earlier file must be byte for byte the same, and no partly written one may lie beside
    // it.
    EXPECT_EQ(ReadText(path), saved);
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"prefs.json"});
}

TEST(PlayerPrefsTest, RepeatedCorruptionKeepsEveryCopy) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    PlayerPrefs prefs(path);
    // The three loads follow each other closely, so names for the moved files must differ even
    // when made at nearly the same time. Otherwise a later copy would replace an earlier one.
    for (const char* content : {"first", "second", "third"}) {
        WriteText(path, content);
        prefs.Load();
    }
    std::vector<std::string> contents;
    for (const auto& name : CorruptCopies(dir.Path()))
        contents.push_back(ReadText(dir / name));
    // The order of the names need not be the order of creation, so the contents are sorted before
    // they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(PlayerPrefsTest, NonStringValuesAreSkippedAndTheRestKept) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    // Valid JSON with an object at the top, so this is not corruption: five entries have the wrong
    // type and the two strings around them must load.
    WriteText(path, R"({"name": "Ann", "count": 3, "flag": true, "nested": {"a": "b"},
                        "none": null, "list": ["x"], "level": "2"})");
    ScopedLogCapture capture;
    PlayerPrefs prefs(path);
    prefs.Load();

    EXPECT_EQ(prefs.GetString("name"), "Ann");
    EXPECT_EQ(prefs.GetString("level"), "2");
    for (const char* key : {"count", "flag", "nested", "none", "list"}) {
        EXPECT_FALSE(prefs.HasKey(key)) << key;
    }
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());
    auto warnings = LinesAt(capture, LogLevel::Warning);
    // One warning stands for all five skipped entries. It must name the file and at least the
    // "count" key.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find(path), std::string::npos) << warnings[0].text;
    EXPECT_NE(warnings[0].text.find("count"), std::string::npos) << warnings[0].text;
}

TEST(PlayerPrefsTest, SaveCreatesMissingFolders) {
    TempDir dir;
    const fs::path path = dir / "a" / "b" / "prefs.json";
    PlayerPrefs prefs(path.string());
    // Loading while the folders are missing must not stop the later Save from creating both of
    // them.
    prefs.Load();
    prefs.SetString("k", "v");
    ASSERT_TRUE(prefs.Save());
    PlayerPrefs reloaded(path.string());
    reloaded.Load();
    EXPECT_EQ(reloaded.GetString("k"), "v");
}

TEST(PlayerPrefsTest, InvalidUtf8IsSavedAsReplacementCharacters) {
    TempDir dir;
    const std::string path = (dir / "prefs.json").string();
    PlayerPrefs prefs(path);
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xff escape.
    prefs.SetString("bad value",
                    "a\xff"
                    "b");
    // 0xC3 starts a two-byte UTF-8 sequence, but 'k' can't continue it, so the key is invalid as
    // well.
    prefs.SetString("bad\xc3key", "v");
    prefs.SetString("good", "kept");
    ASSERT_TRUE(prefs.Save());

    PlayerPrefs reloaded(path);
    reloaded.Load();
    // The bytes EF BF BD are U+FFFD, the replacement character. One takes the place of the bad
    // byte and the text around it is kept.
    EXPECT_EQ(reloaded.GetString("bad value"),
              "a\xef\xbf\xbd"
              "b");
    // Keys are changed in the same way, so after a reload the entry is found under the repaired
    // key.
    EXPECT_EQ(reloaded.GetString("bad\xef\xbf\xbdkey"), "v");
    EXPECT_EQ(reloaded.GetString("good"), "kept");
}

// Root is not stopped by folder permissions, but no one can create a folder under a file.
struct UnwritableSetup {
    fs::path prefsPath;
    // The system's own text for the expected error, which the log line must contain.
    std::string osError;
    // Removes the obstacle so that a retry can succeed. The path is captured by value, because the
    // lambda outlives the function that made it.
    std::function<void()> fix;
};

UnwritableSetup MakeUnwritable(const TempDir& dir) {
    if (storage_test::RunningAsRoot()) {
        fs::path blocker = dir / "data";
        WriteText(blocker, "not a folder");
        // The parent of the prefs file is a regular file, so opening or creating anything below it
        // fails with "not a directory".
        return {blocker / "prefs.json", std::make_error_code(std::errc::not_a_directory).message(),
                [blocker] { fs::remove(blocker); }};
    }
    fs::path folder = dir / "data";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0500);
    // Without write permission no file can be created in the folder. The fix gives the owner that
    // permission back.
    return {folder / "prefs.json", std::make_error_code(std::errc::permission_denied).message(),
            [folder] { ::chmod(folder.c_str(), 0700); }};
}

TEST(PlayerPrefsTest, FailedSaveLogsOneErrorAndKeepsValuesForARetry) {
    TempDir dir;
    UnwritableSetup setup = MakeUnwritable(dir);
    PlayerPrefs prefs(setup.prefsPath.string());
    prefs.Load();
    prefs.SetString("volume", "0.5");
    // Starts after Load, so only messages from the failing Save are counted.
    ScopedLogCapture capture;

    EXPECT_FALSE(prefs.Save());

    auto errors = LinesAt(capture, LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(setup.prefsPath.string()), std::string::npos) << errors[0].text;
    // The cause from the system has to reach the log, not just the fact that saving failed.
    EXPECT_NE(errors[0].text.find(setup.osError), std::string::npos) << errors[0].text;
    EXPECT_EQ(prefs.GetString("volume"), "0.5");

    setup.fix();
    // The same instance saves again without the value being set a second time, so the failed Save
    // must not have dropped it or marked it as written.
    ASSERT_TRUE(prefs.Save());
    PlayerPrefs reloaded(setup.prefsPath.string());
    reloaded.Load();
    EXPECT_EQ(reloaded.GetString("volume"), "0.5");
}

}  // namespace

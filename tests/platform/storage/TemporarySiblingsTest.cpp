/*
 * Checks that the clean-up of abandoned temporary files takes just regular files whose name ends
 * in .tmp- and 16 lowercase hex digits. Both tests fill a folder of their own with genuine
 * leftovers and look-alikes. The first then calls the removal directly, the second reaches it by
 * loading the prefs, and what is left on disk decides the result.
 */
#include <gtest/gtest.h>

#include "platform/storage/Files.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Files;
using storage_test::EntryNames;
using storage_test::TempDir;
using storage_test::WriteText;

// Leftovers of our writers and names that only look like them.
void Plant(const TempDir& dir) {
    // The second and third names are the genuine leftovers. Those after them miss the pattern in
    // one way: uppercase digits, 15 or 17 digits, none, nothing before the suffix, or another
    // suffix.
    for (const char* name :
         {"prefs.json", "prefs.json.tmp-0123456789abcdef", "addon.mcaddon.tmp-fedcba9876543210",
          "prefs.json.tmp-0123456789ABCDEF", "prefs.json.tmp-0123456789abcde",
          "prefs.json.tmp-0123456789abcdef0", "prefs.json.tmp-", ".tmp-0123456789abcdef",
          "notes.tmp-draft"}) {
        WriteText(dir / name, "x");
    }
    // The names fit here, but a directory and a symlink have to survive.
    fs::create_directory(dir / "folder.tmp-0123456789abcdef");
    fs::create_symlink(dir / "prefs.json", dir / "link.tmp-0123456789abcdef");
}

TEST(TemporarySiblings, OnlyOurOwnTemporaryNamesAreRemoved) {
    TempDir dir;
    const std::string name = Files::TemporarySibling(dir / "prefs.json").filename().string();
    EXPECT_TRUE(name.starts_with("prefs.json.tmp-")) << name;
    EXPECT_EQ(name.size(), std::string("prefs.json.tmp-").size() + 16) << name;

    Plant(dir);
    EXPECT_EQ(Files::RemoveTemporarySiblings(dir.Path(), "prefs.json"), 1);
    EXPECT_TRUE(fs::exists(dir / "addon.mcaddon.tmp-fedcba9876543210")) << "another file's";
    // The named call took one of the two genuine leftovers, so one remains for this sweep.
    EXPECT_EQ(Files::RemoveTemporarySiblings(dir.Path()), 1) << "any file's";
    EXPECT_EQ(
        EntryNames(dir.Path()),
        (std::vector<std::string>{
            ".tmp-0123456789abcdef", "folder.tmp-0123456789abcdef", "link.tmp-0123456789abcdef",
            "notes.tmp-draft", "prefs.json", "prefs.json.tmp-", "prefs.json.tmp-0123456789ABCDEF",
            "prefs.json.tmp-0123456789abcde", "prefs.json.tmp-0123456789abcdef0"}));
    EXPECT_EQ(Files::RemoveTemporarySiblings(dir / "missing"), 0);
}

TEST(TemporarySiblings, LoadingThePrefsRemovesWhatAKilledSaveLeft) {
    TempDir dir;
    Plant(dir);
    // Replaces the x from Plant, which is not JSON.
    WriteText(dir / "prefs.json", R"({"kept": "yes"})");
    engine::PlayerPrefs prefs((dir / "prefs.json").string());
    prefs.Load();
    EXPECT_EQ(prefs.GetString("kept"), "yes");
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp-0123456789abcdef"));
    EXPECT_TRUE(fs::exists(dir / "addon.mcaddon.tmp-fedcba9876543210")) << "not the prefs'";
}

}  // namespace

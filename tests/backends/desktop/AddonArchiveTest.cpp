#include "backends/desktop/AddonArchive.h"

#include <gtest/gtest.h>

#include "AddonFiles.h"
#include "backends/desktop/GameStandIn.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using addontest::Entry;
using addontest::FilesBelow;
using addontest::Manifest;
using addontest::TwoPacks;
using addontest::WriteZip;
using desktop::AddonArchive;
using desktop::GameStandIn;

TEST(AddonArchive, SafeEntryNamesStayBelowTheirFolder) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"a", true},           {"BP/texts/en_US.lang", true},
        {"./a", true},         {"a/./b", true},
        {"..a", true},         {"a..", true},
        {"...", true},         {"a//b", true},
        {"", false},           {"/etc/passwd", false},
        {"..", false},         {"../a", false},
        {"a/..", false},       {"a/../b", false},
        {"BP/../../x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddonArchive::IsSafeEntryName(c.name), c.safe) << '"' << c.name << '"';
    }
}

TEST(AddonArchive, FindsEachPackAndUnpacksOnlyPackContent) {
    storage_test::TempDir dir;
    std::vector<Entry> entries = TwoPacks();
    entries.push_back({"README.txt", "outside every pack"});
    entries.push_back({"BP/sub/manifest.json", "belongs to BP, not a pack of its own"});
    entries.push_back({"RP/empty/", ""});
    WriteZip(dir / "two.mcaddon", entries);

    auto archive = AddonArchive::Open(dir / "two.mcaddon");
    ASSERT_TRUE(archive) << archive.Error();
    const auto& packs = archive.Value().Packs();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].root, "BP");
    EXPECT_EQ(packs[0].type, "data");
    EXPECT_EQ(packs[1].root, "RP");
    EXPECT_EQ(packs[1].type, "resources");

    fs::create_directory(dir / "out");
    ASSERT_TRUE(archive.Value().ExtractPacks(dir / "out"));
    EXPECT_EQ(FilesBelow(dir / "out"),
              (std::vector<std::string>{"BP/functions/hello.mcfunction", "BP/manifest.json",
                                        "BP/sub/manifest.json", "RP/manifest.json",
                                        "RP/texts/en_US.lang"}));
    EXPECT_TRUE(fs::is_directory(dir / "out" / "RP" / "empty"));
    EXPECT_EQ(addontest::ReadFile(dir / "out" / "BP" / "functions" / "hello.mcfunction"), "say v1");
}

TEST(AddonArchive, ASinglePackAtTheRootUnpacksUnderTheArchiveName) {
    storage_test::TempDir dir;
    WriteZip(dir / "solo.mcpack", {{"manifest.json", Manifest("resources")}, {"a/b.txt", "b"}});
    auto archive = AddonArchive::Open(dir / "solo.mcpack");
    ASSERT_TRUE(archive) << archive.Error();
    fs::create_directory(dir / "out");
    ASSERT_TRUE(archive.Value().ExtractPacks(dir / "out"));
    EXPECT_EQ(FilesBelow(dir / "out"),
              (std::vector<std::string>{"solo/a/b.txt", "solo/manifest.json"}));
}

TEST(AddonArchive, RefusesWhatIsNotAReadableAddOnWithTheReason) {
    storage_test::TempDir dir;
    WriteZip(dir / "valid.mcaddon", TwoPacks());
    const std::string valid = addontest::ReadFile(dir / "valid.mcaddon");
    addontest::WriteFile(dir / "text.mcaddon", "just some text, no archive at all");
    addontest::WriteFile(dir / "empty.mcaddon", "");
    addontest::WriteFile(dir / "truncated.mcaddon", valid.substr(0, valid.size() / 2));
    fs::create_directory(dir / "folder.mcaddon");
    WriteZip(dir / "nomanifest.mcaddon", {{"BP/readme.txt", "x"}});
    WriteZip(dir / "notjson.mcaddon", {{"BP/manifest.json", "{ not json"}});
    WriteZip(dir / "nomodules.mcaddon", {{"BP/manifest.json", R"({"header": {}, "modules": []})"}});
    WriteZip(dir / "parent.mcaddon", {{"BP/manifest.json", Manifest("data")}, {"../evil", "x"}});
    WriteZip(dir / "deep.mcaddon",
             {{"BP/manifest.json", Manifest("data")}, {"BP/../../evil", "x"}});
    WriteZip(dir / "absolute.mcaddon",
             {{"BP/manifest.json", Manifest("data")}, {"/tmp/evil", "x"}});

    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.mcaddon", "cannot read"},
        {"folder.mcaddon", "not a file"},
        {"text.mcaddon", "text.mcaddon is not an add-on archive"},
        {"empty.mcaddon", "is not an add-on archive"},
        {"truncated.mcaddon", "is not an add-on archive"},
        {"nomanifest.mcaddon", "no pack manifest"},
        {"notjson.mcaddon", "BP/manifest.json is not a pack manifest"},
        {"nomodules.mcaddon", "BP/manifest.json is not a pack manifest"},
        {"parent.mcaddon", "\"../evil\" would leave the target folder"},
        {"deep.mcaddon", "\"BP/../../evil\" would leave the target folder"},
        {"absolute.mcaddon", "\"/tmp/evil\" would leave the target folder"},
    };
    for (const Case& c : cases) {
        auto archive = AddonArchive::Open(dir / c.file);
        ASSERT_FALSE(archive) << c.file;
        EXPECT_NE(archive.Error().find(c.reason), std::string::npos)
            << c.file << ": " << archive.Error();
    }
}

class Game : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(gameDir); }
    storage_test::TempDir dir;
    fs::path gameDir = dir / "game";
    GameStandIn game{gameDir, false};
};

TEST_F(Game, ImportReplacesThePreviousImportOnlyWithACompleteOne) {
    WriteZip(dir / "first.mcaddon", TwoPacks("v1"));
    ASSERT_TRUE(game.Import(dir / "first.mcaddon", "My Save"));
    addontest::WriteFile(gameDir / "My Save" / "BP" / "stale.txt", "from an older version");

    std::vector<Entry> second = TwoPacks("v2");
    WriteZip(dir / "second.mcaddon", second);
    auto imported = game.Import(dir / "second.mcaddon", "My Save");
    ASSERT_TRUE(imported) << imported.Error();
    EXPECT_EQ(imported.Value(), gameDir / "My Save");
    EXPECT_EQ(addontest::ReadFile(gameDir / "My Save" / "RP" / "texts" / "en_US.lang"),
              "pack.name=v2");
    EXPECT_FALSE(fs::exists(gameDir / "My Save" / "BP" / "stale.txt"));

    // A broken third version fails while unpacking and leaves the second in place.
    std::string bytes = addontest::ReadFile(dir / "second.mcaddon");
    const size_t at = bytes.find("say v2");
    ASSERT_NE(at, std::string::npos) << "the fixture stores small entries uncompressed";
    bytes[at] = 'X';  // the entry's CRC no longer matches
    addontest::WriteFile(dir / "corrupt.mcaddon", bytes);
    auto failed = game.Import(dir / "corrupt.mcaddon", "My Save");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.Error().find("hello.mcfunction"), std::string::npos) << failed.Error();
    EXPECT_EQ(addontest::ReadFile(gameDir / "My Save" / "BP" / "functions" / "hello.mcfunction"),
              "say v2");
    EXPECT_EQ(FilesBelow(gameDir),
              (std::vector<std::string>{"My Save/BP/functions/hello.mcfunction",
                                        "My Save/BP/manifest.json", "My Save/RP/manifest.json",
                                        "My Save/RP/texts/en_US.lang"}))
        << "no staging folder is left behind";
}

TEST_F(Game, ImportChecksTheGameAndTheInstallName) {
    WriteZip(dir / "addon.mcaddon", TwoPacks());
    struct Case {
        const char* name;
        const char* reason;  // null: imports
    };
    const Case cases[] = {
        {"", nullptr},
        {"../outside", "invalid save-file name"},
        {"a/b", "invalid save-file name"},
        {".", "invalid save-file name"},
        {"..", "invalid save-file name"},
    };
    for (const Case& c : cases) {
        auto imported = game.Import(dir / "addon.mcaddon", c.name);
        if (!c.reason) {
            ASSERT_TRUE(imported) << imported.Error();
            EXPECT_EQ(imported.Value(), gameDir / "addon") << "an empty name takes the file's";
            continue;
        }
        ASSERT_FALSE(imported) << c.name;
        EXPECT_NE(imported.Error().find(c.reason), std::string::npos) << imported.Error();
    }
    EXPECT_FALSE(fs::exists(dir / "outside"));

    game.SetSwitchedOff(true);
    EXPECT_FALSE(game.IsInstalled());
    auto off = game.Import(dir / "addon.mcaddon", "x");
    ASSERT_FALSE(off);
    EXPECT_EQ(off.Error(), "Minecraft is not installed");

    GameStandIn missing(dir / "no-such-folder", false);
    EXPECT_FALSE(missing.IsInstalled());
}

TEST_F(Game, ARefusedArchiveWritesNothing) {
    WriteZip(
        dir / "evil.mcaddon",
        {{"BP/manifest.json", Manifest("data")}, {"BP/ok.txt", "ok"}, {"../../escaped.txt", "x"}});
    ASSERT_FALSE(game.Import(dir / "evil.mcaddon", "Save"));
    EXPECT_TRUE(fs::is_empty(gameDir));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "escaped.txt"));
}

}  // namespace

#include "backends/desktop/GameStandIn.h"

#include <gtest/gtest.h>

#include <mutex>

#include "AddonFiles.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using addontest::FilesBelow;
using addontest::kBp;
using addontest::kBpUuid;
using addontest::kRp;
using addontest::Manifest;
using addontest::TwoPacks;
using addontest::WriteZip;
using desktop::GameNotice;
using desktop::GameOptions;
using desktop::GameStandIn;

class Game : public ::testing::Test {
protected:
    // The folder is what makes the game count as installed; one built on a path that does not
    // exist reports that it is not.
    void SetUp() override { fs::create_directory(gameDir); }
    // The callback keeps a pointer to this fixture, so a game made with these options must not
    // outlive it. It writes under the mutex, and the tests take the same lock to read the notices.
    GameOptions Recording() {
        GameOptions options;
        options.notices = [this](const GameNotice& notice) {
            std::lock_guard lock(mutex);
            notices.push_back(notice);
        };
        return options;
    }

    storage_test::TempDir dir;
    // Built from dir, so it has to be declared after it.
    fs::path gameDir = dir / "game";
    std::mutex mutex;
    std::vector<GameNotice> notices;
};

// The game knows a pack by its uuid: an import of the same packs, whatever the archive or the
// install name, replaces the earlier one, and only with a complete new one.
TEST_F(Game, AnImportReplacesTheEarlierImportOfTheSamePacks) {
    GameStandIn game(gameDir, false, Recording());
    WriteZip(dir / "first.mcaddon", TwoPacks("v1"));
    auto first = game.Import(dir / "first.mcaddon", "My Save");
    ASSERT_TRUE(first) << first.Error();
    EXPECT_EQ(first.Value().Places(), "Test (" + kBp + "), Test (" + kRp + ")");
    // A file the new version lacks: it would survive an import that wrote over the old folder
    // instead of replacing it.
    addontest::WriteFile(gameDir / kBp / "stale.txt", "from an older version");

    WriteZip(dir / "second name.mcaddon", TwoPacks("v2"));
    // Both the archive name and the install name differ from the first import, so only the uuids
    // can link the two.
    auto second = game.Import(dir / "second name.mcaddon", "");
    ASSERT_TRUE(second) << second.Error();
    ASSERT_EQ(second.Value().packs.size(), 2u);
    EXPECT_TRUE(second.Value().packs[0].replaced);
    EXPECT_EQ(second.Value().packs[1].folder, gameDir / kRp);
    EXPECT_EQ(second.Value().Places(),
              "Test (" + kBp + ", replaced), Test (" + kRp + ", replaced)");
    // Both packs are called Test, and the summary names them once, while Places lists them one by
    // one.
    EXPECT_EQ(second.Value().Summary(), "Test imported into the game") << "each name once";
    EXPECT_EQ(addontest::ReadFile(gameDir / kRp / "texts" / "en_US.lang"), "pack.name=v2");
    EXPECT_EQ(FilesBelow(gameDir), addontest::TwoPacksFiles())
        << "one copy of each pack, nothing stale";

    // A broken third version fails while unpacking and leaves the second in place.
    std::string bytes = addontest::ReadFile(dir / "second name.mcaddon");
    // Changing one byte of a stored entry leaves the archive's structure readable, so the import
    // gets as far as unpacking before the checksum fails.
    const size_t at = bytes.find("say v2");
    ASSERT_NE(at, std::string::npos) << "the fixture stores small entries uncompressed";
    bytes[at] = 'X';  // the entry's CRC no longer matches
    addontest::WriteFile(dir / "corrupt.mcaddon", bytes);
    auto failed = game.Import(dir / "corrupt.mcaddon", "My Save");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.Error().find("hello.mcfunction"), std::string::npos) << failed.Error();
    EXPECT_EQ(addontest::ReadFile(gameDir / kBp / "functions" / "hello.mcfunction"), "say v2");
    EXPECT_EQ(FilesBelow(gameDir), addontest::TwoPacksFiles())
        << "no staging folder is left behind";

    std::lock_guard lock(mutex);
    // One notice for each of the three imports, in order; the failed one carries the same text as
    // Import's error.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(notices[1].ok);
    EXPECT_EQ(notices[1].text, "Test imported into the game");
    EXPECT_FALSE(notices[2].ok);
    EXPECT_EQ(notices[2].text, "Minecraft could not import corrupt.mcaddon");
    EXPECT_EQ(notices[2].detail, failed.Error());
}

// When a pack can't move in, the packs already moved go back: the game holds all the old packs.
TEST_F(Game, AFailedMoveRestoresEveryEarlierPack) {
    GameStandIn game(gameDir, false);
    WriteZip(dir / "v1.mcaddon", TwoPacks("v1"));
    ASSERT_TRUE(game.Import(dir / "v1.mcaddon", ""));
    // With a plain file where the resource packs' folder belongs, that pack cannot move in. The
    // behavior pack must then read v1 again, and the exact list of files below shows that no
    // staging folder or journal stays.
    fs::remove_all(gameDir / "resource_packs");
    addontest::WriteFile(gameDir / "resource_packs", "a file where the folder should be");

    WriteZip(dir / "v2.mcaddon", TwoPacks("v2"));
    auto failed = game.Import(dir / "v2.mcaddon", "");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.Error().find("cannot write"), std::string::npos) << failed.Error();
    EXPECT_EQ(addontest::ReadFile(gameDir / kBp / "functions" / "hello.mcfunction"), "say v1");
    EXPECT_EQ(FilesBelow(gameDir),
              (std::vector<std::string>{kBp + "/functions/hello.mcfunction", kBp + "/manifest.json",
                                        "resource_packs"}));
}

TEST_F(Game, ImportChecksTheGameAndTheInstallName) {
    GameStandIn game(gameDir, false, Recording());
    WriteZip(dir / "addon.mcaddon", TwoPacks());
    struct Case {
        const char* name;
        const char* reason;  // null: imports
    };
    // From the game folder, "../outside" would land in dir / "outside", which is checked after the
    // loop. The empty name is allowed and becomes the archive's name without its extension.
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
            EXPECT_EQ(imported.Value().installName, "addon") << "an empty name takes the file's";
            continue;
        }
        ASSERT_FALSE(imported) << c.name;
        EXPECT_NE(imported.Error().find(c.reason), std::string::npos) << imported.Error();
    }
    EXPECT_FALSE(fs::exists(dir / "outside"));

    // The folder is still there, so this shows that the switch alone is enough to make the game
    // count as not installed.
    game.SetSwitchedOff(true);
    EXPECT_FALSE(game.IsInstalled());
    auto off = game.Import(dir / "addon.mcaddon", "x");
    ASSERT_FALSE(off);
    EXPECT_EQ(off.Error(), "Minecraft is not installed");
    std::lock_guard lock(mutex);
    // The five cases gave one success and four refusals. The import into the switched-off game
    // came after them and would have made it six.
    EXPECT_EQ(notices.size(), 1u + 4u) << "a game that isn't there shows nothing";

    GameStandIn missing(dir / "no-such-folder", false);
    EXPECT_FALSE(missing.IsInstalled());
}

TEST_F(Game, ARefusedArchiveWritesNothing) {
    GameStandIn game(gameDir, false);
    // The escaping entry comes last, so an import that wrote entries as it checked them would have
    // left the first two behind.
    WriteZip(
        dir / "evil.mcaddon",
        {{"BP/manifest.json", Manifest("data")}, {"BP/ok.txt", "ok"}, {"../../escaped.txt", "x"}});
    ASSERT_FALSE(game.Import(dir / "evil.mcaddon", "Save"));
    EXPECT_TRUE(fs::is_empty(gameDir));
    // Where "../../escaped.txt" would land depends on the folder it starts from: two steps up from
    // the game folder is the parent of dir, and from a folder one level deeper it is dir itself.
    // Both are checked.
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "escaped.txt"));
}

// The space an import needs: what the archive declares, a block per entry and a reserve.
TEST_F(Game, AnImportNeedsTheFreeSpaceOfItsDeclaredSizes) {
    WriteZip(dir / "addon.mcaddon", TwoPacks());
    std::uint64_t declared = 0;
    for (const auto& entry : TwoPacks())
        declared += entry.data.size();
    const desktop::AddonLimits limits;
    // The 4 is the number of entries in the fixture's two packs.
    const std::uint64_t needed = declared + 4 * limits.blockBytes + limits.freeSpaceReserveBytes;
    struct Case {
        std::optional<std::uint64_t> free;
        bool imports;
    };
    // One byte short refuses, the exact amount imports, and an unknown amount is no reason to
    // refuse.
    const Case cases[] = {{needed - 1, false}, {needed, true}, {std::nullopt, true}};
    for (const Case& c : cases) {
        fs::remove_all(gameDir);
        fs::create_directory(gameDir);
        GameOptions options;
        // The callback captures the loop's case by reference, which holds because the game made
        // from it ends within the same pass.
        options.freeSpace = [&](const fs::path& folder) {
            EXPECT_EQ(folder, gameDir);
            return c.free;
        };
        GameStandIn game(gameDir, false, options);
        auto imported = game.Import(dir / "addon.mcaddon", "");
        const std::string what = c.free ? std::to_string(*c.free) + " free" : "free unknown";
        ASSERT_EQ(imported.IsOk(), c.imports) << what << ": " << imported.Error();
        if (c.imports)
            continue;
        EXPECT_EQ(imported.Error(), "not enough free space in " + gameDir.string() +
                                        ": the add-on needs " + std::to_string(needed) +
                                        " bytes, " + std::to_string(*c.free) + " are free");
        EXPECT_TRUE(fs::is_empty(gameDir)) << what;
    }
}

// The sweep takes only our own leftover names. An unfinished journal means an import was cut
// short: every pack it names goes back to how it was before that import.
TEST_F(Game, TheSweepRemovesOurLeftoversAndUndoesAnUnfinishedImport) {
    // Makes a folder with one file whose text says where it came from, so the checks below can
    // tell which copy of a pack survived.
    auto folder = [&](const fs::path& relative, const std::string& marker = "x") {
        fs::create_directories(gameDir / relative);
        addontest::WriteFile(gameDir / relative / "file.txt", marker);
    };
    const fs::path skin = fs::path("skin_packs") / kBpUuid;
    // Ours: staging folders, a finished and an unfinished journal, the older layout's names.
    folder(".import-123/" + kBp);
    folder(".Mossy Burrows.import-4");
    folder(".done-5/" + kRp, "from a finished import");
    folder(kBp, "the cut-short import's");
    folder(".previous-78/" + kBp, "before it");
    folder(".previous-78/" + kRp, "before it, not moved in yet");
    folder(skin, "new with the cut-short import");
    fs::create_directories(gameDir / ".previous-78" / "skin_packs");
    addontest::WriteFile(gameDir / ".previous-78" / skin, "");
    folder(".My Save.previous-9", "old layout, restored");
    folder(".Taken.previous-10", "old layout, dropped");
    folder("Taken", "kept");
    // Not ours.
    folder(".import-");
    folder(".import-12a");
    folder("import-12");
    folder(".importer-1");
    folder("..import-1");
    folder(".x.done-1");
    addontest::WriteFile(gameDir / ".import-55", "a file, not a folder of ours");
    folder("elsewhere", "outside the pattern");
    fs::create_directory_symlink(gameDir / "elsewhere", gameDir / ".import-66");

    GameStandIn game(gameDir, false);
    // Six top-level leftovers: .import-123, .Mossy Burrows.import-4, .done-5, .previous-78, .My
    // Save.previous-9 and .Taken.previous-10. The journal counts once, though it settles three
    // packs.
    EXPECT_EQ(game.SweepLeftovers(), 6);
    EXPECT_EQ(
        FilesBelow(gameDir),
        (std::vector<std::string>{
            "..import-1/file.txt", ".import-/file.txt", ".import-12a/file.txt", ".import-55",
            ".importer-1/file.txt", ".x.done-1/file.txt", "My Save/file.txt", "Taken/file.txt",
            kBp + "/file.txt", "elsewhere/file.txt", "import-12/file.txt", kRp + "/file.txt"}));
    EXPECT_EQ(addontest::ReadFile(gameDir / kBp / "file.txt"), "before it");
    EXPECT_EQ(addontest::ReadFile(gameDir / kRp / "file.txt"), "before it, not moved in yet");
    EXPECT_FALSE(fs::exists(gameDir / skin)) << "it had no earlier import";
    EXPECT_EQ(addontest::ReadFile(gameDir / "My Save" / "file.txt"), "old layout, restored");
    EXPECT_EQ(addontest::ReadFile(gameDir / "Taken" / "file.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(gameDir / ".import-66")) << "a link is not a folder of ours";
    // Nothing the first sweep restored looks like a leftover itself, so a second one has no work.
    EXPECT_EQ(game.SweepLeftovers(), 0);
}

}  // namespace

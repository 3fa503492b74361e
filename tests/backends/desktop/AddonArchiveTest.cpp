#include "backends/desktop/AddonArchive.h"

#include <gtest/gtest.h>

#include "AddonFiles.h"
#include "ArchiveCases.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using addontest::Entry;
using addontest::FilesBelow;
using addontest::kBp;
using addontest::kBpUuid;
using addontest::kRp;
using addontest::kRpUuid;
using addontest::Manifest;
using addontest::TwoPacks;
using addontest::WriteZip;
using desktop::AddonArchive;
using desktop::AddonLimits;

// The reason Open gives, or empty when it opens.
std::string OpenError(const fs::path& path, const AddonLimits& limits = {}) {
    auto archive = AddonArchive::Open(path, limits);
    return archive ? std::string() : archive.Error();
}

void ExpectReason(const std::string& error, const std::string& reason, const std::string& what) {
    EXPECT_NE(error.find(reason), std::string::npos) << what << ": \"" << error << '"';
}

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

TEST(AddonArchive, FindsEachPackByItsUuidAndUnpacksOnlyPackContent) {
    storage_test::TempDir dir;
    std::vector<Entry> entries = {
        // Upper case in the manifest; the game compares uuids without case.
        {"BP/manifest.json", Manifest("data", "0C1A7E3D-5B2F-4C8E-9D6A-1F2E3D4C5B6A", "Glow")},
        {"BP/functions/hello.mcfunction", "say v1"},
        {"RP/manifest.json", Manifest("resources", kRpUuid, "pack.name")},
        // Longer than a manifest may be: only its start is read.
        {"RP/texts/en_US.lang",
         "## names\r\npack.description=x\r\npack.name=Burrows\t## shown\r\n" +
             std::string(100 * 1024, '#')},
        {"README.txt", "outside every pack"},
        {"BP/sub/manifest.json", "belongs to BP, not a pack of its own"},
        {"RP/empty/", ""},
    };
    WriteZip(dir / "two.mcaddon", entries);

    auto archive = AddonArchive::Open(dir / "two.mcaddon");
    ASSERT_TRUE(archive) << archive.Error();
    const auto& packs = archive.Value().Packs();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].root, "BP");
    EXPECT_EQ(packs[0].uuid, kBpUuid);
    EXPECT_EQ(packs[0].type, "data");
    EXPECT_EQ(packs[0].kind, "behavior_packs");
    EXPECT_EQ(packs[0].name, "Glow") << "a key with no line in a language file stays";
    EXPECT_EQ(packs[1].root, "RP");
    EXPECT_EQ(packs[1].kind, "resource_packs");
    EXPECT_EQ(packs[1].name, "Burrows") << "a key is looked up in texts/en_US.lang";
    EXPECT_EQ(archive.Value().EntryCount(), entries.size());

    fs::create_directory(dir / "out");
    ASSERT_TRUE(archive.Value().ExtractPacks(dir / "out"));
    EXPECT_EQ(FilesBelow(dir / "out"),
              (std::vector<std::string>{kBp + "/functions/hello.mcfunction", kBp + "/manifest.json",
                                        kBp + "/sub/manifest.json", kRp + "/manifest.json",
                                        kRp + "/texts/en_US.lang"}));
    EXPECT_TRUE(fs::is_directory(dir / "out" / kRp / "empty"));
    EXPECT_EQ(addontest::ReadFile(dir / "out" / kBp / "functions" / "hello.mcfunction"), "say v1");
}

TEST(AddonArchive, ASinglePackAtTheRootUnpacksUnderItsUuid) {
    storage_test::TempDir dir;
    WriteZip(dir / "solo.mcpack",
             {{"manifest.json", Manifest("resources", kRpUuid)}, {"a/b.txt", "b"}});
    auto archive = AddonArchive::Open(dir / "solo.mcpack");
    ASSERT_TRUE(archive) << archive.Error();
    fs::create_directory(dir / "out");
    ASSERT_TRUE(archive.Value().ExtractPacks(dir / "out"));
    EXPECT_EQ(FilesBelow(dir / "out"),
              (std::vector<std::string>{kRp + "/a/b.txt", kRp + "/manifest.json"}));
}

TEST(AddonArchive, RefusesWhatIsNotAReadableAddOnWithTheReason) {
    storage_test::TempDir dir;
    for (const auto& c : addontest::WriteRefusedArchives(dir.Path()))
        ExpectReason(OpenError(dir / c.file), c.reason, c.file);
}

// Each bound, lowered so a small archive reaches it, refuses the archive on its own: the same
// archive opens with the default limits.
TEST(AddonArchive, EachLimitRefusesAnArchiveOverIt) {
    storage_test::TempDir dir;
    for (const auto& c : addontest::LimitCases()) {
        const fs::path file = dir / (std::string(c.name) + ".mcaddon");
        WriteZip(file, c.entries);
        EXPECT_EQ(OpenError(file), "") << c.name << " within the default limits";
        AddonLimits lowered;
        c.lower(lowered);
        ExpectReason(OpenError(file, lowered), c.reason, c.name);
    }
}

// The zip library reads the whole central directory when it opens an archive; a 64-bit end
// record can announce more entries than memory holds, so it is read first.
TEST(AddonArchive, ACentralDirectoryTooLargeToReadIsRefusedBeforeItIsRead) {
    storage_test::TempDir dir;
    addontest::WriteHugeDirectoryArchive(dir / "huge.mcaddon");
    ExpectReason(OpenError(dir / "huge.mcaddon"), "huge.mcaddon has more than 65535 entries",
                 "64-bit end record");
}

// Bytes that look like an end record, in a stored file near the end, announce a directory that
// can't be where they say: they are not a reason to refuse the archive.
TEST(AddonArchive, AnEndRecordLookalikeInsideAFileIsNoDirectory) {
    storage_test::TempDir dir;
    WriteZip(dir / "lookalike.mcaddon", addontest::EndRecordLookalike());
    EXPECT_EQ(OpenError(dir / "lookalike.mcaddon"), "");
}

// What an archive declares is not what decides how much is inflated: an entry that gives more
// stops one byte past its declared size, one that gives less fails too.
TEST(AddonArchive, AnEntryThatInflatesPastItsDeclaredSizeStopsThere) {
    storage_test::TempDir dir;
    for (const auto& c : addontest::DeclaredSizeCases()) {
        const fs::path file = dir / (std::string(c.name) + ".mcaddon");
        addontest::WriteDeclaredSizeArchive(file, c);

        auto archive = AddonArchive::Open(file);
        if (!c.opens) {
            ASSERT_FALSE(archive) << c.name;
            ExpectReason(archive.Error(), c.reason, c.name);
            continue;
        }
        ASSERT_TRUE(archive) << c.name << ": " << archive.Error();
        const fs::path out = dir / (std::string(c.name) + "-out");
        fs::create_directory(out);
        auto extracted = archive.Value().ExtractPacks(out);
        ASSERT_FALSE(extracted) << c.name;
        ExpectReason(extracted.Error(), c.reason, c.name);
        EXPECT_LE(fs::file_size(out / kBp / "zeros"), c.declared) << c.name;
    }
}

TEST(AddonArchive, AnUnpackOverItsTimeLimitStops) {
    storage_test::TempDir dir;
    WriteZip(dir / "addon.mcaddon", TwoPacks());
    AddonLimits limits;
    limits.importTime = std::chrono::milliseconds(-1);
    auto archive = AddonArchive::Open(dir / "addon.mcaddon", limits);
    ASSERT_TRUE(archive) << archive.Error();
    fs::create_directory(dir / "out");
    auto extracted = archive.Value().ExtractPacks(dir / "out");
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.Error(), "the import took longer than 0 s");
    EXPECT_TRUE(FilesBelow(dir / "out").empty());
}

// A megabyte that inflates to a gibibyte of zeros, as a manifest and as a plain entry: refused
// from the sizes the archive declares, before a byte of it is inflated.
TEST(AddonArchive, ArchivesThatInflateToAGibibyteAreRefusedUnread) {
    storage_test::TempDir dir;
    constexpr std::uint64_t kGiB = 1024 * 1024 * 1024;
    WriteZip(dir / "manifest.mcaddon",
             {{"BP/manifest.json", Manifest("data")}, {"RP/manifest.json", "", true, kGiB}});
    EXPECT_LT(fs::file_size(dir / "manifest.mcaddon"), 2u * 1024 * 1024);
    // The same archive with the entry renamed in both headers (a name of the same length).
    std::string bytes = addontest::ReadFile(dir / "manifest.mcaddon");
    for (size_t at = bytes.find("RP/manifest.json"); at != std::string::npos;
         at = bytes.find("RP/manifest.json", at + 1)) {
        bytes.replace(at, 16, "RP/zeros0000.bin");
    }
    addontest::WriteFile(dir / "entry.mcaddon", bytes);

    ExpectReason(OpenError(dir / "manifest.mcaddon"),
                 "RP/manifest.json inflates 1073741824 bytes from", "a gibibyte manifest");
    ExpectReason(OpenError(dir / "entry.mcaddon"),
                 "RP/zeros0000.bin inflates 1073741824 bytes from", "a gibibyte entry");
}

}  // namespace

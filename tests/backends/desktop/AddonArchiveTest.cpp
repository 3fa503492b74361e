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

TEST(AddonArchive, SafeEntryNamesAreRelativePathsOfPlainParts) {
    struct Case {
        std::string_view name;
        bool safe;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"a", true},
        {"BP/texts/en_US.lang", true},
        {"BP/folder/", true},
        {"..a", true},
        {"a..", true},
        {"...", true},
        {"BP/ab:c", true},
        {"BP/é ё.png", true},
        {"", false},
        {"/", false},
        {"/etc/passwd", false},
        {"BP//etc/passwd", false},
        {"a//b", false},
        {"a//", false},
        {"./a", false},
        {"a/./b", false},
        {"a/.", false},
        {".", false},
        {"..", false},
        {"../a", false},
        {"a/..", false},
        {"a/../b", false},
        {"BP/../../x", false},
        {"BP\\x", false},
        {"C:/x", false},
        {"BP/c:x", false},
        {"BP/a\x01", false},
        {"BP/a\x7f", false},
        {"BP/a\0b"sv, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddonArchive::IsSafeEntryName(c.name), c.safe) << '"' << c.name << '"';
    }
}

// Names as stored: UTF-8 whether flagged or not, else a DOS code page.
TEST(AddonArchive, NamesAreDecodedFromTheirCodePage) {
    struct Case {
        std::string raw;
        bool flagged;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"BP/a.png", false, "BP/a.png"},
        {"BP/ёж.png", false, "BP/ёж.png"},
        {"BP/ёж.png", true, "BP/ёж.png"},
        // 866: П е щ е р ы, and Ё ё from its upper half.
        {"\x8F\xA5\xE9\xA5\xE0\xEB/\xF0\xF1", false, "Пещеры/Ёё"},
        // A byte that is no letter in 866 (a box line there): the whole name is 437.
        {"caf\x82 \x8F\xB3", false, "café Å│"},
        // An accented letter alone reads as 866: the trade made for names from Russian systems.
        {"caf\x82", false, "cafВ"},
        {"\xFF\xFE", true, std::nullopt},
        // An overlong '/' and a lone surrogate are no UTF-8.
        {"a\xC0\xAF"
         "b",
         false, "a└»b"},
        {"\xED\xA0\x80", false, "эаА"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddonArchive::DecodeName(c.raw, c.flagged), c.name) << c.raw;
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

// Each bound, at the archive's own measure of it, lets the archive open; one below, it refuses the
// archive for that bound alone.
TEST(AddonArchive, EachLimitHoldsAtItsEdgeAndRefusesPastIt) {
    storage_test::TempDir dir;
    for (const auto& c : addontest::LimitCases()) {
        const fs::path file = dir / (std::string(c.name) + ".mcaddon");
        c.write(file);
        const std::uint64_t measure = c.measure(file);
        AddonLimits limits;
        c.lower(limits);
        c.set(limits, measure);
        EXPECT_EQ(OpenError(file, limits), "") << c.name << " at " << measure;
        c.set(limits, measure - 1);
        ExpectReason(OpenError(file, limits), c.reason, c.name);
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
// from the sizes the archive declares (over the bound of their total), before a byte of it is
// inflated.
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

    for (const char* file : {"manifest.mcaddon", "entry.mcaddon"}) {
        ExpectReason(OpenError(dir / file), std::string(file) + " unpacks to 10737", file);
        ExpectReason(OpenError(dir / file), "bytes, more than 1073741824", file);
    }
}

}  // namespace

namespace {

// What a showcase reads of an add-on without unpacking it: the newer manifest format, saved with
// a byte order mark and CRLF, in a pack archive beside a pack folder.
TEST(AddonArchive, PacksTellTheirManifestFactsAndWhereTheyAre) {
    storage_test::TempDir dir;
    const std::string rp =
        "\xEF\xBB\xBF{\r\n\"format_version\": 3,\r\n\"header\": {\"name\": \"pack.name\", "
        "\"description\": \"Glow\", \"uuid\": \"" +
        std::string(kRpUuid) +
        "\", \"version\": \"1.2.0\", \"min_engine_version\": \"1.21.0\"},\r\n"
        "\"modules\": [{\"type\": \"resources\", \"uuid\": \"" +
        std::string(kBpUuid).replace(0, 1, "f") +
        "\", \"version\": \"1.0.0\"}],\r\n\"subpacks\": [{\"folder_name\": \"low\"}],\r\n"
        "\"metadata\": {\"authors\": [\"A\"]}, \"capabilities\": []}\r\n";
    const std::string bp = R"({"format_version": 2, "header": {"name": "Caves", "uuid": ")" +
                           std::string(kBpUuid) +
                           R"(", "version": [1, 0, 3], "min_engine_version": [1, 20, 0]},
        "modules": [{"type": "script", "uuid": "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9"}],
        "dependencies": [{"module_name": "@minecraft/server", "version": "1.11.0"},
                         {"uuid": "7D9E8F1A-2B3C-4D5E-8F6A-7B8C9D0E1F2A", "version": [1, 2, 0]},
                         "not an object"]})";
    WriteZip(dir / "inner.mcpack", {{"manifest.json", rp},
                                    {"pack_icon.png", "icon bytes"},
                                    {"texts/en_US.lang", "pack.name=Burrows"}});
    WriteZip(dir / "addon.mcaddon",
             {{"Caves/manifest.json", bp},
              {"Burrows RP.mcpack", addontest::ReadFile(dir / "inner.mcpack")}});

    auto archive = AddonArchive::Open(dir / "addon.mcaddon");
    ASSERT_TRUE(archive) << archive.Error();
    const auto& packs = archive.Value().Packs();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].archive, "");
    EXPECT_EQ(packs[0].root, "Caves");
    EXPECT_EQ(packs[0].kind, "behavior_packs") << "a first module of type script";
    EXPECT_EQ(packs[0].formatVersion, 2);
    EXPECT_EQ(packs[0].version, "1.0.3");
    EXPECT_EQ(packs[0].minEngineVersion, "1.20.0");
    EXPECT_EQ(packs[0].icon, "");
    ASSERT_EQ(packs[0].dependencies.size(), 2u);
    EXPECT_EQ(packs[0].dependencies[0].moduleName, "@minecraft/server");
    EXPECT_EQ(packs[0].dependencies[0].version, "1.11.0");
    EXPECT_EQ(packs[0].dependencies[1].uuid, kRpUuid) << "lower case, as the pack's own";
    EXPECT_EQ(packs[0].dependencies[1].version, "1.2.0");

    EXPECT_EQ(packs[1].archive, "Burrows RP.mcpack");
    EXPECT_EQ(packs[1].root, "");
    EXPECT_EQ(packs[1].name, "Burrows");
    EXPECT_EQ(packs[1].description, "Glow");
    EXPECT_EQ(packs[1].formatVersion, 3);
    EXPECT_EQ(packs[1].version, "1.2.0");
    EXPECT_EQ(packs[1].minEngineVersion, "1.21.0");
    EXPECT_EQ(packs[1].icon, "pack_icon.png");
    auto icon = archive.Value().ReadPackFile(packs[1], packs[1].icon, 1024);
    ASSERT_TRUE(icon) << icon.Error();
    EXPECT_EQ(icon.Value(), "icon bytes");
    auto small = archive.Value().ReadPackFile(packs[1], packs[1].icon, 5);
    ASSERT_FALSE(small);
    ExpectReason(small.Error(), "addon.mcaddon: Burrows RP.mcpack: pack_icon.png is larger than 5",
                 "a bound below its size");
    EXPECT_FALSE(archive.Value().ReadPackFile(packs[0], "pack_icon.png", 1024));

    fs::create_directory(dir / "out");
    ASSERT_TRUE(archive.Value().ExtractPacks(dir / "out"));
    EXPECT_EQ(FilesBelow(dir / "out"),
              (std::vector<std::string>{kBp + "/manifest.json", kRp + "/manifest.json",
                                        kRp + "/pack_icon.png", kRp + "/texts/en_US.lang"}));
}

// Without a folder of the caller's, the copies of pack archives go into one of the archive's own
// and leave with it.
TEST(AddonArchive, PackArchiveCopiesLeaveWithTheArchive) {
    storage_test::TempDir dir;
    addontest::WriteMixedPacks(dir / "addon.mcaddon");
    {
        auto archive = AddonArchive::Open(dir / "addon.mcaddon", {}, dir / "scratch");
        ASSERT_TRUE(archive) << archive.Error();
        EXPECT_EQ(FilesBelow(dir / "scratch").size(), 1u) << "the pack archive's copy";
    }
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    fs::create_directory(dir / "tmp");
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    {
        auto archive = AddonArchive::Open(dir / "addon.mcaddon");
        ASSERT_TRUE(archive) << archive.Error();
        EXPECT_EQ(FilesBelow(dir / "tmp").size(), 1u);
    }
    before ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

}  // namespace

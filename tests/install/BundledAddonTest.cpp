/*
 * Checks that the names inside a showcase's add-on archive agree with the texts shown around it.
 * Two tests walk the fixture showcase and the shipped ones, extract the packs into a temporary
 * folder and read the names from the packs' language files. One looks those names up in the
 * manuals; the other also bundles the assets, loads the scene in two languages and reads the title
 * label. The last test opens the fixture archive alone and ties its packs to the paths the install
 * tests use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "InstallTestSupport.h"
#include "app/SceneLook.h"
#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"
#include "backends/desktop/AddonArchive.h"
#include "backends/desktop/AddonFiles.h"
#include "platform/ui/TextMeshLabel.h"
#include "support/ShowcaseFixture.h"

namespace {

namespace fs = std::filesystem;

// The test showcase and every shipped one.
std::vector<fs::path> EveryShowcase() {
    // The fixture goes in first, so the list is never empty and the loops over it always check
    // something.
    std::vector<fs::path> folders{testsupport::kFixtureShowcase};
    const fs::path shipped = fs::path(ADDON_SOURCE_DIR) / "showcases";
    // Iterating a missing folder would throw, so a source tree without shipped showcases runs on
    // the fixture alone.
    if (fs::is_directory(shipped)) {
        for (const auto& entry : fs::directory_iterator(shipped)) {
            if (fs::exists(entry.path() / showcase::kConfigFileName))
                folders.push_back(entry.path());
        }
    }
    return folders;
}

// A showcase's add-on is called as its manual calls it: the manual tells the user to turn on
// packs by the names the game lists them under, in English and in Russian.
TEST(BundledAddon, ItsPacksCarryTheNameTheAppAndItsManualUse) {
    for (const fs::path& folder : EveryShowcase()) {
        SCOPED_TRACE(folder.string());
        auto loaded = showcase::Load(folder);
        ASSERT_TRUE(loaded.showcase)
            << (loaded.problems.list.empty() ? std::string()
                                             : loaded.problems.list.front().ToString());
        const showcase::Showcase& app = *loaded.showcase;
        auto archive = desktop::AddonArchive::Open(app.PathOf(app.config.addon.archive));
        ASSERT_TRUE(archive) << archive.Error();
        const auto& packs = archive.Value().Packs();
        ASSERT_FALSE(packs.empty());

        storage_test::TempDir dir;
        ASSERT_TRUE(archive.Value().ExtractPacks(dir.Path()));
        for (const auto& pack : packs) {
            SCOPED_TRACE(pack.root);
            EXPECT_NE(app.manual.en.find(pack.name), std::string::npos) << app.manual.en;
            const std::string russian =
                addontest::ReadFile(dir / pack.kind / pack.uuid / "texts" / "ru_RU.lang");
            const auto at = russian.find("pack.name=");
            // Fatal, because npos + 10 wraps round to 9 and the substr below would cut an
            // unrelated piece of text.
            ASSERT_NE(at, std::string::npos) << russian;
            const auto end = russian.find('\n', at);
            // The key "pack.name=" is 10 characters long: found at 0 with the line end at 18, it
            // gives 8 characters from position 10. Without a line end the count stays huge and
            // substr stops at the end of the text.
            const std::string name = russian.substr(at + 10, end - at - 10);
            EXPECT_NE(name, pack.name) << "a Russian name of its own";
            EXPECT_NE(app.manual.ru.find(name), std::string::npos) << app.manual.ru;
        }
    }
}

// What a pack's language file calls it.
std::string PackName(const std::string& lang) {
    // A missing key gives an empty string, which the caller's emptiness checks turn into a
    // failure. Stopping at either \r or \n keeps a carriage return out of the name:
    // "pack.name=Moss\r\n" has its end at 14, so 14 - 0 - 10 = 4 characters are taken.
    const auto at = lang.find("pack.name=");
    if (at == std::string::npos)
        return {};
    const auto end = lang.find_first_of("\r\n", at);
    return lang.substr(at + 10, end == std::string::npos ? end : end - at - 10);
}

// Each app's menu shows its own add-on's title in each language: the config's, or else what its
// behaviour pack calls itself there; never another language's or another showcase's.
TEST(BundledAddon, EachShowcasesMenuShowsItsOwnTitleInBothLanguages) {
    for (const fs::path& folder : EveryShowcase()) {
        SCOPED_TRACE(folder.string());
        auto loaded = showcase::Load(folder);
        ASSERT_TRUE(loaded.showcase);
        const showcase::Showcase& app = *loaded.showcase;
        auto archive = desktop::AddonArchive::Open(app.PathOf(app.config.addon.archive));
        ASSERT_TRUE(archive) << archive.Error();
        storage_test::TempDir dir;
        ASSERT_TRUE(archive.Value().ExtractPacks(dir / "packs"));
        // The first pack stands in when none is a behaviour pack.
        const desktop::AddonPack* first = &archive.Value().Packs().front();
        for (const auto& pack : archive.Value().Packs()) {
            if (pack.kind == "behavior_packs") {
                first = &pack;
                break;
            }
        }
        const fs::path texts = dir / "packs" / first->kind / first->uuid / "texts";
        // The fallback is decided per language, so a config that sets just the English title still
        // takes the Russian one from the pack.
        showcase::Localized title = app.config.addon.title;
        if (title.en.empty())
            title.en = PackName(addontest::ReadFile(texts / "en_US.lang"));
        if (title.ru.empty())
            title.ru = PackName(addontest::ReadFile(texts / "ru_RU.lang"));
        ASSERT_FALSE(title.en.empty());
        ASSERT_FALSE(title.ru.empty());
        // With equal titles the label check below could not tell whether the language had been
        // applied.
        EXPECT_NE(title.en, title.ru) << "each language names the add-on its own way";

        auto problems = showcase::Bundle(app, ADDON_SOURCE_DIR "/assets", dir / "assets");
        ASSERT_FALSE(problems.HasErrors()) << problems.list.front().ToString();
        for (const auto& [language, expected] :
             {std::pair{"English", title.en}, std::pair{"Russian", title.ru}}) {
            SCOPED_TRACE(language);
            look::LookOptions options;
            options.assetsDir = (dir / "assets").string();
            options.language = language;
            look::SceneLook look(options);
            ASSERT_TRUE(look.IsLoaded()) << look.Error();
            ASSERT_TRUE(look.Show({"mainMenuScreen"}));
            look.RunLayout();
            engine::GameObject* label = look.Ref("Canvas/Safe/MainMenu/Title");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetComponent<ui::TextMeshLabel>()->GetText(), expected);
        }
    }
}

// The test showcase's packs are where the install tests look for them, under their own names.
TEST(BundledAddon, TheTestShowcasePacksAreTheOnesTheTestsNameByUuid) {
    auto archive = desktop::AddonArchive::Open(installtest::kBundledAddon);
    ASSERT_TRUE(archive) << archive.Error();
    const auto& packs = archive.Value().Packs();
    // Fatal because both are indexed next; the order counts too, behaviour pack before resource
    // pack.
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(fs::path(packs[0].kind) / packs[0].uuid, installtest::kBundledBehaviourPack);
    EXPECT_EQ(fs::path(packs[1].kind) / packs[1].uuid, installtest::kBundledResourcePack);
    for (const auto& pack : packs)
        EXPECT_EQ(pack.name, testsupport::kFixtureTitleEn);
}

}  // namespace

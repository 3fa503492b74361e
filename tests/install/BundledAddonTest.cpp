#include <gtest/gtest.h>

#include "InstallTestSupport.h"
#include "backends/desktop/AddonArchive.h"
#include "backends/desktop/AddonFiles.h"
#include "platform/localization/Localization.h"
#include "support/AppPhrases.h"

namespace {

namespace fs = std::filesystem;

// The add-on the app ships is called as the app calls it: both packs carry its title, in English
// and in Russian, and the manual tells the user to turn on packs of that name.
TEST(BundledAddon, ItsPacksCarryTheNameTheAppAndItsManualUse) {
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
    auto text = [](const char* phrase, const char* language) {
        auto found = localization::Localization::GetTranslation(phrase, language);
        return found ? found->text : std::string();
    };

    auto archive = desktop::AddonArchive::Open(installtest::kBundledAddon);
    ASSERT_TRUE(archive) << archive.Error();
    const auto& packs = archive.Value().Packs();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(fs::path(packs[0].kind) / packs[0].uuid, installtest::kBundledBehaviourPack);
    EXPECT_EQ(fs::path(packs[1].kind) / packs[1].uuid, installtest::kBundledResourcePack);

    storage_test::TempDir dir;
    ASSERT_TRUE(archive.Value().ExtractPacks(dir.Path()));
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.root);
        EXPECT_EQ(pack.name, text("addon_title", "English"));
        const std::string russian =
            addontest::ReadFile(dir / pack.kind / pack.uuid / "texts" / "ru_RU.lang");
        EXPECT_NE(russian.find("pack.name=" + text("addon_title", "Russian") + "\n"),
                  std::string::npos)
            << russian;
    }
    for (const char* language : {"English", "Russian"}) {
        EXPECT_NE(text("help_rich", language).find(text("addon_title", language)),
                  std::string::npos)
            << language << " manual";
    }
    localization::Localization::Clear();
}

}  // namespace

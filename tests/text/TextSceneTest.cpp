// The app's scene as this subsystem uses it: the description and help texts carry links and an
// inline image in both languages, their links open through the scene's listeners, and the policy
// text opens a web page and the mail composer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/ui/UiTestSupport.h"
#include "support/AppPhrases.h"
#include "text/LocalizedText.h"
#include "text/MultipleLinkChecker.h"
#include "text/RichText.h"

namespace {

using localization::Localization;
using Urls = std::vector<std::string>;
using ui::Vec2;

constexpr const char* kDescription = "Canvas/Safe/Description/Scroll/Text";
constexpr const char* kHelp = "Canvas/Safe/Help/Scroll/Text";
constexpr const char* kPolicy = "Canvas/Safe/Policy/Scroll/Text";

// Localization and the opened-URL record are reached through static calls, so they outlive a
// fixture object; SetUp and TearDown both reset them to keep one test's language or taps out of
// the next.
struct TextScene : uitest::UiFixture {
    void SetUp() override {
        ui::Resources::SetAssetsDir(ADDON_BUNDLED_ASSETS);
        // A fatal assertion inside a helper only returns from that helper, so this wrapper is what
        // stops SetUp when the phrases fail to load.
        ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
        Localization::SetCurrentLanguage("English");
        auto loaded = Scene().LoadFromFile(ADDON_BUNDLED_ASSETS "/scene.json");
        ASSERT_TRUE(loaded.ok) << loaded.error;
        engine::Application::ClearOpenedUrls();
    }
    void TearDown() override {
        Localization::Clear();
        engine::Application::ClearOpenedUrls();
    }
    // The screen position of a point in an object's local space.
    Vec2 ScreenOf(const char* path, Vec2 local) {
        ui::PlacedRect placed = ui::Layout::Place(*Scene().Find(path));
        // Local points are measured from the pivot, so the pivot's offset is added before the
        // conversion; a local point of (0, 0) lands on the pivot itself.
        return placed.ToScreen(placed.pivotPoint + local);
    }
    // Taps the centre of the link's first box and returns only the URLs opened by that tap, since
    // the record is emptied first. A link without boxes makes at(0) throw.
    Urls TapLink(const char* path, const HrefInfo& link) {
        engine::Application::ClearOpenedUrls();
        ui::PointerEventData event;
        event.position = ScreenOf(path, link.boxes.at(0).Center());
        Get<RichText>(path).OnPointerClick(event);
        return engine::Application::OpenedUrls();
    }
    // Finds the link by id and taps the centre of its first character. An unknown id records a
    // failure and returns an empty list, so the caller's comparison fails too.
    Urls TapPolicyLink(const std::string& id) {
        auto& label = Get<ui::TextMeshLabel>(kPolicy);
        for (const ui::LinkInfo& link : label.LinkInfos()) {
            if (link.id != id)
                continue;
            const ui::CharacterInfo& c = label.Characters().at(link.firstCharacterIndex);
            // The click event below is passed empty, so the tap position is supplied through the
            // global pointer instead, unlike in TapLink.
            ui::Input::SetPointer(ScreenOf(kPolicy, c.box.Center()), false);
            engine::Application::ClearOpenedUrls();
            Get<MultipleLinkChecker>(kPolicy).OnPointerClick({});
            return engine::Application::OpenedUrls();
        }
        ADD_FAILURE() << "no link " << id;
        return {};
    }
};

TEST_F(TextScene, DescriptionAndHelpShowLinksAndAnImageInBothLanguages) {
    for (const char* language : {"English", "Russian"}) {
        Localization::SetCurrentLanguage(language);
        // Layout runs after the language switch so that the boxes tapped below belong to the text
        // of that language.
        runtime->RunLayout();
        for (const char* path : {kDescription, kHelp}) {
            SCOPED_TRACE(std::string(language) + " " + path);
            auto& label = Get<RichText>(path);
            auto* localized = Scene().Find(path)->GetComponent<LocalizedText>();
            ASSERT_NE(localized, nullptr);
            auto translation = Localization::GetTranslation(localized->Phrase(), language);
            ASSERT_TRUE(translation);
            EXPECT_EQ(label.GetText(), translation->text);
            // Fatal because the next line indexes element 0; the image pool check below guards its
            // indexing the same way.
            ASSERT_EQ(label.HrefInfos().size(), 1u);
            const HrefInfo& link = label.HrefInfos()[0];
            EXPECT_FALSE(link.boxes.empty()) << "the link is laid out and can be tapped";
            EXPECT_EQ(TapLink(path, link), Urls{link.name});
            EXPECT_TRUE(link.name.starts_with("https://")) << link.name;
            ASSERT_EQ(label.ImagesPool().size(), 1u);
            EXPECT_TRUE(label.ImagesPool()[0]->GetGameObject().IsActiveSelf());
            EXPECT_TRUE(label.ImagesPool()[0]->GetSprite().IsValid());
        }
    }
}

TEST_F(TextScene, ThePolicyOpensItsPageAndTheMailComposerInBothLanguages) {
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        Localization::SetCurrentLanguage(language);
        runtime->RunLayout();  // the fitter makes room for the whole text
        EXPECT_EQ(TapPolicyLink("site"), Urls{"https://mossy-burrows.example/privacy"});
        // The mail link carries both subject and body parameters, each with an empty value, and
        // the whole string must match exactly.
        EXPECT_EQ(TapPolicyLink("mail"),
                  Urls{"mailto:privacy@mossy-burrows.example?subject=&body="});
    }
}

}  // namespace

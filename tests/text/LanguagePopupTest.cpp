// LanguagePopup: its buttons switch the language of every localized text and move the
// checkmark; its close hides it behind the ad step; the checkmarks follow the language only when
// the popup is enabled or pressed.

#include "text/LanguagePopup.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/localization/Localization.h"
#include "platform/ui/TextMeshLabel.h"
#include "screens/ScreensTestSupport.h"

namespace {

using localization::Localization;

// The window manager's scene with a language popup and one localized label on the main menu.
std::string LanguageScene() {
    // The popup replaces the shared scene's bare Language object and keeps its name and
    // ScreenGroup, so paths to UI/Language still resolve.
    std::string scene = screenstest::kScreensScene;
    // This must match the text in kScreensScene character for character. If it doesn't, find
    // returns npos and replace throws std::out_of_range, so the tests can't run on a scene without
    // the popup.
    const std::string plain = R"({"name": "Language", "components": [{"type": "ScreenGroup"}]})";
    // Caption goes in as a sibling after Language, hence its path UI/Caption. Its label starts as
    // "scene", which is no translation of save_succ, so reading "Saved" proves that the phrase was
    // applied.
    const std::string popup = R"({"name": "Language", "components": [{"type": "ScreenGroup"},
        {"type": "LanguagePopup", "closeButton": "UI/Language/Close",
         "englishCheckmark": "UI/Language/En/Check", "russianCheckmark": "UI/Language/Ru/Check"}],
       "children": [
         {"name": "En", "components": [{"type": "Button", "onClick": [{"target": "UI/Language",
            "component": "LanguagePopup", "operation": "OnEnLangButtonClick"}]}],
          "children": [{"name": "Check"}]},
         {"name": "Ru", "components": [{"type": "Button", "onClick": [{"target": "UI/Language",
            "component": "LanguagePopup", "operation": "OnRuLangButtonClick"}]}],
          "children": [{"name": "Check"}]},
         {"name": "Close", "components": [{"type": "Button"}]}]},
      {"name": "Caption", "components": [{"type": "TextMeshLabel", "text": "scene"},
                                         {"type": "LocalizedTextMesh", "phrase": "save_succ"}]})";
    scene.replace(scene.find(plain), plain.size(), popup);
    return scene;
}

struct LanguageFixture : screenstest::ScreensFixture {
    LanguageFixture() : ScreensFixture(SceneText().c_str()) {}
    // The base constructor takes a C string before this fixture's own members exist, so the text
    // lives in a function-local static: it is built on first use and the pointer stays valid for
    // every later fixture.
    static const std::string& SceneText() {
        static const std::string scene = LanguageScene();
        return scene;
    }
    // Reads the checkmark's own active flag, which doesn't depend on whether the objects above it
    // are active.
    bool EnglishMarked() { return Object("UI/Language/En/Check").IsActiveSelf(); }
    bool RussianMarked() { return Object("UI/Language/Ru/Check").IsActiveSelf(); }
    std::string Caption() {
        return Object("UI/Caption").GetComponent<ui::TextMeshLabel>()->GetText();
    }
};

TEST(LanguagePopup, TheButtonsSwitchEveryTextAndTheCheckmark) {
    LanguageFixture f;
    ASSERT_EQ(f.loadError, "");
    EXPECT_TRUE(f.EnglishMarked());
    EXPECT_FALSE(f.RussianMarked());
    EXPECT_EQ(f.Caption(), "Saved");

    f.ButtonAt("UI/Language/Ru").Click();
    EXPECT_EQ(f.Plays(), 1);
    EXPECT_EQ(Localization::CurrentLanguage(), "Russian");
    EXPECT_EQ(f.Caption(), "Сохранено");
    EXPECT_FALSE(f.EnglishMarked());
    EXPECT_TRUE(f.RussianMarked());
    EXPECT_TRUE(f.pendingInterstitials.empty()) << "the popup stays open";

    f.ButtonAt("UI/Language/En").Click();
    EXPECT_EQ(f.Plays(), 2);
    EXPECT_EQ(f.Caption(), "Saved");
    EXPECT_TRUE(f.EnglishMarked());
    EXPECT_FALSE(f.RussianMarked());
}

// The marks are first set wrong by hand while the language stays English. The press changes no
// language, so the corrected marks show that the press itself sets them, not a change of language.
TEST(LanguagePopup, TheCurrentLanguagesButtonStillClicksAndMarks) {
    LanguageFixture f;
    f.Object("UI/Language/En/Check").SetActive(false);
    f.Object("UI/Language/Ru/Check").SetActive(true);
    f.ButtonAt("UI/Language/En").Click();
    EXPECT_EQ(f.Plays(), 1);
    EXPECT_TRUE(f.EnglishMarked());
    EXPECT_FALSE(f.RussianMarked());
}

TEST(LanguagePopup, TheCheckmarksFollowOtherChangesOnlyWhenThePopupIsEnabled) {
    LanguageFixture f;
    Localization::SetCurrentLanguage("Russian");
    EXPECT_TRUE(f.EnglishMarked()) << "a change made elsewhere isn't followed";
    // Switching the object off and on again enables the component anew, which is when it reads the
    // current language.
    f.Object("UI/Language").SetActive(false);
    f.Object("UI/Language").SetActive(true);
    EXPECT_FALSE(f.EnglishMarked());
    EXPECT_TRUE(f.RussianMarked());

    // A language that is neither leaves both as they are.
    std::string error;
    // The marks still stand at Russian from the step before, so finding them unchanged under
    // German shows that neither was touched.
    ASSERT_TRUE(Localization::LoadCsv("key,German\nsave_succ,Gespeichert\n", "de.csv", error));
    Localization::SetCurrentLanguage("German");
    f.Object("UI/Language").SetActive(false);
    f.Object("UI/Language").SetActive(true);
    EXPECT_FALSE(f.EnglishMarked());
    EXPECT_TRUE(f.RussianMarked());
}

TEST(LanguagePopup, CloseClicksThenHidesThePopupBehindTheAdStep) {
    LanguageFixture f;
    f.windows->ShowLanguagePopup();
    f.RunFor(1);
    ASSERT_TRUE(f.IsShown("UI/Language"));
    f.ButtonAt("UI/Language/Close").Click();
    // The expected value is a list with the single element 1, so this also checks that one press
    // makes exactly one request.
    EXPECT_EQ(f.interstitialRequests, std::vector<int>{1}) << "the sound comes first";
    EXPECT_TRUE(f.FinishInterstitial());
    // Hiding starts only once the ad step has finished, and it gets a second of game time to
    // complete before the check.
    f.RunFor(1);
    EXPECT_TRUE(f.IsHidden("UI/Language"));
    EXPECT_TRUE(f.Group("UI/Menu").BlocksInput());
}

}  // namespace

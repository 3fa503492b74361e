// The app's own scene: every screen the window manager knows is laid out, starts where the
// operations expect it, and has its texts in both languages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ScreensTestSupport.h"
#include "core/StartMenu.h"
#include "platform/localization/LocalizedBehaviour.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextBase.h"
#include "platform/ui/TextMeshLabel.h"
#include "screens/LoadingTextAnimator.h"
#include "screens/SafeZoneFilter.h"
#include "screens/TweenController.h"
#include "support/AppPhrases.h"
#include "support/AppScene.h"

namespace {

// Loads the app's bundled scene into a new engine for each scene test and checks what it holds,
// without stepping the engine. Tests reach objects through Ref, with paths such as
// "@WindowsManager.helpScreen", or walk all components and pick a kind by dynamic_cast. SetUp
// fixes the screen size before loading, and TearDown clears the scene and puts the size back,
// since that size is static and outlives the fixture. The text tests at the end need no scene:
// they load the phrases into the static localization table, search the translations for set
// fragments and clear the table afterwards.
class AppScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_width = ui::Screen::Width();
        m_height = ui::Screen::Height();
        m_dpi = ui::Screen::Dpi();
        // Set before the load, so that anything laid out from the screen size while the scene
        // loads sees 1080 by 1920. The offsets tested further down are measured against these
        // numbers.
        ui::Screen::Set(1080, 1920, 400);
        ui::Screen::ResetSafeArea();
        auto loaded = app.GetScene().LoadFromFile(ADDON_BUNDLED_ASSETS "/scene.json");
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a
        // loaded scene for granted. TearDown still runs, which is why the old size is saved before
        // anything can fail.
        ASSERT_TRUE(loaded.ok) << loaded.error;
        windows = app.GetScene().FindComponent<WindowsManager>();
        ASSERT_NE(windows, nullptr);
    }
    void TearDown() override {
        // Cleared before the size goes back, so that no loaded layout is left to meet the change.
        app.GetScene().Clear();
        ui::Screen::Set(m_width, m_height, m_dpi);
    }

    engine::GameObject* Ref(const std::string& path) {
        return testsupport::SceneRef(app.GetScene(), path);
    }

    engine::Engine app{std::make_unique<engine::FixedStepClock>(0.02)};
    // Belongs to the scene, so it must not be used once TearDown has cleared it.
    WindowsManager* windows = nullptr;

private:
    int m_width = 0, m_height = 0;
    float m_dpi = 0;
};

using testsupport::kContentScreens;
using testsupport::kOverlayScreens;

TEST_F(AppScene, TwelveDistinctScreenGroupsAllStartingHidden) {
    // A set of pointers, so two fields that refer to the same object count once. The total reaches
    // 12 only if the content and overlay fields all lead to different objects.
    std::set<engine::GameObject*> seen;
    for (const char* field : kContentScreens)
        seen.insert(Ref(std::string("@WindowsManager.") + field));
    for (const char* field : kOverlayScreens)
        seen.insert(Ref(std::string("@WindowsManager.") + field));
    EXPECT_EQ(seen.size(), 12u);
    for (engine::GameObject* object : seen) {
        auto* group = object->GetComponent<ui::ScreenGroup>();
        ASSERT_NE(group, nullptr) << object->Path();
        // Hidden takes both conditions: a group with alpha 0 that still blocked input would be
        // invisible and yet swallow taps.
        EXPECT_EQ(group->Alpha(), 0) << object->Path();
        EXPECT_FALSE(group->BlocksInput()) << object->Path();
    }
}

TEST_F(AppScene, TheContentRootFollowsTheSafeAreaAndHoldsTheNineContentGroups) {
    // The root is taken from the main menu's parent, and the other content groups are then held to
    // it. Only a direct parent counts, so a group nested one level deeper fails.
    engine::GameObject* root = Ref("@WindowsManager.mainMenuScreen")->Parent();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->GetComponent<SafeZoneFilter>(), nullptr);
    for (const char* field : kContentScreens)
        EXPECT_EQ(Ref(std::string("@WindowsManager.") + field)->Parent(), root) << field;
}

TEST_F(AppScene, TheLoadingAndSavingPopupsHaveCanvasesThatDrawAboveEverythingAtOrderNine) {
    // The maximum runs over every canvas in the scene, the two popups' own included. It starts at
    // 0, so negative orders leave it there, and the highest order that passes is 8.
    int highestElsewhere = 0;
    for (engine::Component* c : app.GetScene().AllComponents()) {
        if (auto* canvas = dynamic_cast<ui::Canvas*>(c))
            highestElsewhere = std::max(highestElsewhere, canvas->SortingOrder());
    }
    EXPECT_LT(highestElsewhere, 9);
    for (const char* field : {"loadingScreen", "savingScreen"}) {
        auto* canvas = Ref(std::string("@WindowsManager.") + field)->GetComponent<ui::Canvas>();
        ASSERT_NE(canvas, nullptr) << field;
        EXPECT_EQ(canvas->SortingOrder(), -1) << field;
    }
    engine::GameObject* loading = Ref("@WindowsManager.loadingScreen");
    EXPECT_NE(loading->GetComponentInChildren<LoadingTextAnimator>(), nullptr);
}

// Slides start out of view on a reference phone and on a tall one; the fades carry the groups.
TEST_F(AppScene, SlidingScreensRestOutOfViewAndTheFadesDriveTheirGroups) {
    for (const char* field : {"mainMenuScreen", "descriptionScreen", "screenshotsScreen"}) {
        engine::GameObject* screen = Ref(std::string("@WindowsManager.") + field);
        // At least one full reference width to either side: x = 1200 or -1200 passes, 900 does
        // not. The sign is left open, so a screen may wait on the left or the right.
        EXPECT_GE(std::abs(ui::Layout::GetLocalPosition(*screen).x), 1080) << field;
    }
    // The manual waits above or below instead. 2400 is 480 more than the height set in SetUp,
    // which covers the tall phone too.
    EXPECT_GE(std::abs(ui::Layout::GetLocalPosition(*Ref("@WindowsManager.helpScreen")).y), 2400);
    // The two components hold separate references in the scene. If a pair came apart, the
    // animation would run on one object while the window manager handled another, so a screen
    // replaced in one must be replaced in both.
    EXPECT_EQ(Ref("@TweenController.mainMenuTweenGO"), Ref("@WindowsManager.mainMenuScreen"));
    EXPECT_EQ(Ref("@TweenController.descriptionMenuTweenGO"),
              Ref("@WindowsManager.descriptionScreen"));
    EXPECT_EQ(Ref("@TweenController.screensMenuTweenGO"), Ref("@WindowsManager.screenshotsScreen"));
    EXPECT_EQ(Ref("@TweenController.helpMenuTweenGO"), Ref("@WindowsManager.helpScreen"));
    EXPECT_EQ(Ref("@TweenController.langMenuTweenGO"), Ref("@WindowsManager.languageSelectScreen"));
    EXPECT_EQ(Ref("@TweenController.watchAdTweenGO"), Ref("@WindowsManager.watchAdPopup"));
}

TEST_F(AppScene, EveryCloseControlAndButtonIsWired) {
    std::set<engine::GameObject*> menu;
    for (const char* field : {"installBtn", "installBtnManual", "descriptionBtn", "screenshotsBtn",
                              "manualBtn", "languageBtn", "privacyBtn"}) {
        menu.insert(Ref(std::string("@StartMenu.") + field));
    }
    EXPECT_EQ(menu.size(), 7u);
    for (const char* path : {"@DescriptionPopup.closeButton", "@ScreenshotsPopup.closeButton",
                             "@DisclaimerPopup.closeButton", "@InstallMinecraftPopup.closeButton",
                             "@InstallMinecraftPopup.background", "@SaveResultPopup.closeButton",
                             "@PrivacyPolicyScreen.closeButton", "@PrivacyPolicyScreen.okBtn",
                             "@PrivacyPolicyScreen.cancelBtn", "@HelpPopup.disclaimerBtn",
                             "@HelpPopup.policyBtn", "@HelpPopup.OnCloseEvent",
                             "@WatchAdPopup.OnYesButtonClick", "@WatchAdPopup.OnNoButtonClick"}) {
        // Wired here means that the reference leads to an object with a Button on it. Nothing is
        // clicked, so what the button does is not covered.
        engine::GameObject* object = Ref(path);
        ASSERT_NE(object, nullptr) << path;
        EXPECT_NE(object->GetComponent<ui::Button>(), nullptr) << path;
    }
    EXPECT_NE(Ref("@SaveResultPopup.resultText")->GetComponent<ui::TextMeshLabel>(), nullptr);
    // With one object behind both fields, the checkmark could not tell the languages apart.
    EXPECT_NE(Ref("@LanguagePopup.englishCheckmark"), Ref("@LanguagePopup.russianCheckmark"));
}

// A button shows its state on something that is drawn: a close control's hit area is clear, so
// its icon takes the tint. Only the install popup's backdrop, a button over the whole screen,
// shows nothing.
TEST_F(AppScene, EveryButtonShowsItsStateOnAGraphicThatIsDrawn) {
    int buttons = 0;
    for (engine::Component* c : app.GetScene().AllComponents()) {
        auto* button = dynamic_cast<ui::Button*>(c);
        if (!button)
            continue;
        const std::string where = button->GetGameObject().Path();
        // The backdrop is checked for having no transition, then left out of the count and of the
        // graphic checks below.
        if (&button->GetGameObject() == Ref("@InstallMinecraftPopup.background")) {
            EXPECT_EQ(button->GetTransition(), ui::Transition::None);
            continue;
        }
        ++buttons;
        EXPECT_EQ(button->GetTransition(), ui::Transition::ColorTint) << where;
        // The target may sit on another object than the button, as with a close control's icon, so
        // its colour is read from the target and not from the button's own image.
        ui::Graphic* target = button->TargetGraphic();
        ASSERT_NE(target, nullptr) << where;
        EXPECT_GT(target->GetColor().a, 0) << where;
    }
    // Keeps the loop from passing without having looked at anything: at least 21 buttons besides
    // the backdrop must have been checked.
    EXPECT_GT(buttons, 20);
}

// Hue in degrees and saturation of a colour.
std::pair<float, float> HueAndSaturation(ui::Color c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const float d = hi - lo;
    if (d <= 0)
        return {0, 0};
    float h = hi == c.r   ? std::fmod((c.g - c.b) / d, 6.0f)
              : hi == c.g ? (c.b - c.r) / d + 2
                          : (c.r - c.g) / d + 4;
    return {std::fmod(h * 60 + 360, 360.0f), d / hi};
}

// The native ad says it is one, and its call to action is of no colour the app's buttons have.
TEST_F(AppScene, TheNativeAdIsMarkedAndItsCallToActionIsUnlikeTheAppsButtons) {
    engine::GameObject* panel = Ref("@NativeAdsManager.nativeAdPanel");
    bool badge = false;
    for (engine::Component* c : app.GetScene().AllComponents()) {
        auto* label = dynamic_cast<ui::TextMeshLabel*>(c);
        if (!label || label->GetText() != "Ad")
            continue;
        // Climbs from the label through its parents, so the badge may sit at any depth in the
        // panel. An "Ad" label elsewhere neither helps nor harms.
        for (const engine::GameObject* o = &label->GetGameObject(); o; o = o->Parent())
            badge = badge || o == panel;
    }
    EXPECT_TRUE(badge) << "an \"Ad\" badge on the panel";
    const ui::Color cta =
        Ref("@NativeAdsManager.buttonBack")->GetComponent<ui::Image>()->GetColor();
    const auto [ctaHue, ctaSaturation] = HueAndSaturation(cta);
    for (engine::Component* c : app.GetScene().AllComponents()) {
        auto* button = dynamic_cast<ui::Button*>(c);
        auto* image = button ? dynamic_cast<ui::Image*>(button->TargetGraphic()) : nullptr;
        // A button's own plain face; icons are left out.
        if (!image || image != button->GetComponent<ui::Image>() || image->GetColor().a < 1)
            continue;
        const auto [hue, saturation] = HueAndSaturation(image->GetColor());
        // Hue is a circle, so the shorter way round counts: 350 and 10 differ by 340 one way but
        // by 20 the other, which is under 30 and too close.
        const float apart = std::min(std::fabs(hue - ctaHue), 360 - std::fabs(hue - ctaHue));
        // Below a saturation of 0.2 the call to action is nearly grey and its hue says little, so
        // the distance is not asked for.
        EXPECT_TRUE(ctaSaturation < 0.2f || apart >= 30)
            << button->GetGameObject().Path() << " looks like the ad's call to action";
    }
}

TEST_F(AppScene, EveryLocalizedLabelHasItsPhraseInBothLanguages) {
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
    int labels = 0;
    for (engine::Component* c : app.GetScene().AllComponents()) {
        auto* localized = dynamic_cast<localization::LocalizedBehaviour*>(c);
        if (!localized)
            continue;
        ++labels;
        const std::string where = localized->GetGameObject().Path();
        // The text component must be on the same object as the localized one. Asking for the base
        // class lets any kind of label pass.
        EXPECT_NE(localized->GetComponent<ui::TextBase>(), nullptr) << where;
        for (const char* language : {"English", "Russian"}) {
            // A missing translation and an empty one both fail, and the presence test comes first
            // so that an absent one is never read.
            auto translation =
                localization::Localization::GetTranslation(localized->Phrase(), language);
            EXPECT_TRUE(translation && !translation->text.empty())
                << where << ": '" << localized->Phrase() << "' in " << language;
        }
    }
    // Without this, a scene with no localized labels would pass unchecked.
    EXPECT_GT(labels, 0);
    localization::Localization::Clear();
}

// No on the offer installs nothing: the offer says so, quoting the button's own label as the
// language quotes, and promises no install either way.
TEST(AppTexts, TheOfferSaysThatNoInstallsNothing) {
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
    struct Case {
        const char* language;
        const char* says;
        const char* mustNotSay;
        const char* open;
        const char* close;
    } cases[] = {{"English", "installs nothing", "either way", "\u201c", "\u201d"},
                 {"Russian", "без установки", "в любом случае", "\u00ab", "\u00bb"}};
    for (const Case& c : cases) {
        auto text = localization::Localization::GetTranslation("watchad_text", c.language);
        auto no = localization::Localization::GetTranslation("no", c.language);
        // Fatal, because the checks below read both translations.
        ASSERT_TRUE(text && no) << c.language;
        EXPECT_NE(text->text.find(c.says), std::string::npos) << c.language << ": " << text->text;
        EXPECT_EQ(text->text.find(c.mustNotSay), std::string::npos) << c.language;
        EXPECT_NE(text->text.find(c.open + no->text + c.close), std::string::npos)
            << c.language << " doesn't quote the button: " << text->text;
    }
    localization::Localization::Clear();
}

// The policy's sharing section refers back to the networks, so its advertising section must name
// both; and a failed install first points at what usually causes it, never at the app itself.
TEST(AppTexts, ThePolicyNamesBothNetworksAndAFailureAdvisesItsLikelyCause) {
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
    struct Case {
        const char* language;
        const char* primary;
        const char* secondary;
        const char* cause;
        // The Russian entry is a word stem, so it catches the word with different endings. The
        // search is case-sensitive and covers the whole message.
        const char* reinstall;
    } cases[] = {{"English", "primary advertising network", "secondary advertising network",
                  "likely cause", "reinstall"},
                 {"Russian", "основной рекламной сети", "запасной рекламной сети", "Вероятно",
                  "переустанов"}};
    for (const Case& c : cases) {
        // Each of the two policy phrases must name both networks by itself; one cannot make up for
        // the other.
        for (const char* phrase : {"policy_text", "policy_links"}) {
            auto text = localization::Localization::GetTranslation(phrase, c.language);
            ASSERT_TRUE(text) << phrase << " in " << c.language;
            EXPECT_NE(text->text.find(c.primary), std::string::npos) << phrase << " " << c.language;
            EXPECT_NE(text->text.find(c.secondary), std::string::npos)
                << phrase << " " << c.language;
        }
        auto failed = localization::Localization::GetTranslation("save_unsucc", c.language);
        ASSERT_TRUE(failed) << c.language;
        const size_t cause = failed->text.find(c.cause);
        EXPECT_NE(cause, std::string::npos) << c.language << ": " << failed->text;
        const size_t firstStop = failed->text.find('.');
        // The cause must begin before the second full stop, so within the first two sentences. In
        // "It failed. The likely cause is low space. Retry." the stops are at 9 and 40 and the
        // cause at 15, which passes. With no second stop, find returns npos, the largest size_t,
        // and any cause that was found passes.
        EXPECT_LT(cause, failed->text.find('.', firstStop + 1))
            << c.language << ": the cause is not the first advice";
        EXPECT_EQ(failed->text.find(c.reinstall), std::string::npos) << c.language;
    }
    localization::Localization::Clear();
}

// The Russian wording a reader found awkward, phrase by phrase.
TEST(AppTexts, TheRussianTextsReadAsReviewed) {
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
    // Each fragment must appear word for word in the phrase, so rewording one of these texts means
    // changing its entry here too.
    const std::pair<const char*, const char*> cases[] = {
        // The showcase's own manual, as its file words it.
        {"help_rich", "включите «Мшистые норы» в обоих списках наборов"},
        {"policy_links", "прежде чем приложение передаст его игре"},
        {"policy_text", "прежде чем приложение передаст его игре"},
        {"save_unsucc", "установлен и на устройстве хватает места, и повторите попытку"},
    };
    for (const auto& [phrase, says] : cases) {
        auto text = localization::Localization::GetTranslation(phrase, "Russian");
        ASSERT_TRUE(text) << phrase;
        EXPECT_NE(text->text.find(says), std::string::npos) << phrase << ": " << text->text;
    }
    localization::Localization::Clear();
}

TEST(AppTexts, EveryPhraseHasBothLanguagesAndTheCodesPhrasesExist) {
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadAppPhrases());
    for (const char* language : {"English", "Russian"}) {
        // Just these three are looked up by name; phrases attached to labels are covered by the
        // walk over the scene's localized components.
        for (const char* phrase : {"save_succ", "save_unsucc", "loading"}) {
            auto translation = localization::Localization::GetTranslation(phrase, language);
            ASSERT_TRUE(translation) << phrase << " in " << language;
            EXPECT_FALSE(translation->text.empty());
        }
    }
    // Catches one language's text copied into the other, which the check for empty text would let
    // through. Reading both results directly relies on the loop having asserted that they exist.
    EXPECT_NE(localization::Localization::GetTranslation("save_succ", "English")->text,
              localization::Localization::GetTranslation("save_succ", "Russian")->text);
    localization::Localization::Clear();
}

}  // namespace

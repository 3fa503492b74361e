// The app's own scene as a person sees it, drawn headless with the real font and pictures,
// through the product's own layout checks: every text readable against what lies behind it, every
// label whole and unbroken, no text over another, nothing under the ad banner, every phrase in
// both languages; and what the checks alone don't cover: dims over the whole screen, a centred
// loading caption, a wheel notch of about three lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SceneLook.h"
#include "backends/ads/TestAdViews.h"
#include "backends/desktop/GameNoticeView.h"
#include "backends/desktop/GameStandIn.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutControllers.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextBase.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/ui/UiRuntime.h"
#include "platform/ui/Utf8.h"
#include "screens/SaveResultPopup.h"

namespace {

using look::OnScreen;

constexpr const char* kAssets = ADDON_BUNDLED_ASSETS;

// The app's scene on a headless screen, loaded but not started.
struct Look : look::SceneLook {
    Look(int width, int height, const std::string& language,
         std::optional<ui::Rect> safeArea = std::nullopt,
         std::vector<engine::FieldOverride> overrides = {})
        : look::SceneLook(Options(width, height, language, safeArea, std::move(overrides))) {
        EXPECT_TRUE(IsLoaded()) << Error();
    }
    static look::LookOptions Options(int width, int height, const std::string& language,
                                     std::optional<ui::Rect> safeArea,
                                     std::vector<engine::FieldOverride> overrides) {
        look::LookOptions o;
        o.assetsDir = kAssets;
        o.width = width;
        o.height = height;
        o.language = language;
        o.safeArea = safeArea;
        o.overrides = std::move(overrides);
        return o;
    }
};

std::string Lines(const std::vector<look::LayoutProblem>& problems, bool warnings = false) {
    std::string all;
    for (const look::LayoutProblem& p : problems) {
        if (p.warning == warnings)
            all += p.where + ": " + p.what + "\n";
    }
    return all;
}

// Every check at every size in both languages finds nothing in the app's own scene.
TEST(SceneLook, TheAppsSceneHasNoLayoutProblemAtAnySizeInEitherLanguage) {
    look::LayoutCheckOptions options;
    options.assetsDir = kAssets;
    EXPECT_EQ(Lines(look::CheckLayout(options)), "");
}

// The measures see the screens: a check that looks at nothing passes too.
TEST(SceneLook, TheMeasuresSeeEveryScreensTextsAndLabels) {
    for (const char* language : look::kLanguages) {
        Look look(540, 960, language);
        ASSERT_TRUE(look.IsLoaded());
        int texts = 0, states = 0;
        for (const look::State& state : look::EveryScreen()) {
            look.HideAds();
            ASSERT_TRUE(state.show(look)) << state.name;
            std::string error;
            auto behind = look.DrawBehindTexts(error);
            ASSERT_TRUE(behind) << error;
            const size_t measured = look::MeasureTexts(look.Frame(), *behind).size();
            EXPECT_GT(measured, 0u) << state.name;
            texts += static_cast<int>(measured);
            ++states;
        }
        EXPECT_GT(texts, 50) << language;
        EXPECT_GE(states, 19);
    }
}

std::vector<engine::FieldOverride> Overrides(std::initializer_list<const char*> sets) {
    std::vector<engine::FieldOverride> out;
    for (const char* set : sets) {
        engine::FieldOverride o;
        EXPECT_TRUE(ParseFieldOverride(set, o)) << set;
        out.push_back(o);
    }
    return out;
}

// A fault planted in the scene, and what the line the checks report for it names and says.
struct Planted {
    const char* fault;
    std::vector<const char*> sets;
    const char* names;
    const char* says;
};

bool HasLine(const std::string& lines, const std::string& names, const std::string& says) {
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        if (line.find(names) != std::string::npos && line.find(says) != std::string::npos)
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

// The menu's title shrinks to fit; the planted titles that are too big don't.
TEST(SceneLook, EachPlantedFaultIsReportedWithWhereAndWhatToDo) {
    const Planted cases[] = {
        {"a faint subtitle",
         {"Canvas/Safe/MainMenu/Subtitle:TextMeshLabel.color=[1,1,1,0.15]"},
         "Canvas/Safe/MainMenu/Subtitle",
         "has contrast"},
        {"a title too big for its box",
         {"Canvas/Safe/MainMenu/Title:TextMeshLabel.fontSize=200",
          "Canvas/Safe/MainMenu/Title:TextMeshLabel.minFontSize=0",
          "Canvas/Safe/MainMenu/Title:TextMeshLabel.verticalOverflow=\"truncate\""},
         "Canvas/Safe/MainMenu/Title",
         "leaves out"},
        {"a title that wraps inside its words",
         {"Canvas/Safe/MainMenu/Title:TextMeshLabel.fontSize=320",
          "Canvas/Safe/MainMenu/Title:TextMeshLabel.minFontSize=0"},
         "Canvas/Safe/MainMenu/Title",
         "breaks a line inside a word"},
        {"a title that spills over the subtitle",
         {"Canvas/Safe/MainMenu/Title:TextMeshLabel.fontSize=150",
          "Canvas/Safe/MainMenu/Title:TextMeshLabel.minFontSize=0"},
         "Canvas/Safe/MainMenu/Title and Canvas/Safe/MainMenu/Subtitle",
         "lie over each other"},
        // The slots fit their pictures; one that stretches them squeezes the wrong shape.
        {"a screenshot of another shape than its place",
         {"Canvas/Safe/Screenshots/Scroll/Content/Shot1:Image.sprite=images/addon_cover.png",
          "Canvas/Safe/Screenshots/Scroll/Content/Shot1:Image.preserveAspect=false"},
         "Canvas/Safe/Screenshots/Scroll/Content/Shot1",
         "is drawn squeezed"},
        {"a misspelt phrase",
         {"Canvas/Safe/MainMenu/Subtitle:LocalizedTextMesh.phrase=no_such_phrase"},
         "Canvas/Safe/MainMenu/Subtitle shows 'no_such_phrase'",
         "which has no English text"},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.fault);
        look::LayoutCheckOptions options;
        options.assetsDir = kAssets;
        options.sizes = {{540, 960}};
        options.languages = {"English"};
        for (const char* set : c.sets)
            options.overrides.push_back(Overrides({set})[0]);
        const std::string lines = Lines(look::CheckLayout(options));
        EXPECT_TRUE(HasLine(lines, c.names, c.says)) << lines;
    }
}

// With the banner up, every button of every content screen and the end of every list, scrolled
// down, lie above it; without the inset that raises them, they don't.
TEST(SceneLook, ContentUnderTheBannerIsReported) {
    {
        Look look(540, 960, "English");
        ASSERT_TRUE(look.IsLoaded());
        EXPECT_EQ(Lines(look::CheckAboveBanner(look)), "");
    }
    Look look(540, 960, "English");
    ASSERT_TRUE(look.IsLoaded());
    look.Scene().Find("Canvas/Safe")->GetComponent<ui::BottomBarInset>()->SetEnabled(false);
    const std::string lines = Lines(look::CheckAboveBanner(look));
    EXPECT_NE(lines.find("reaches down under the ad banner"), std::string::npos) << lines;
}

// The dims of the popups over the content darken the status bar and the notch as well.
TEST(SceneLook, PopupDimsCoverTheScreenOutsideTheSafeArea) {
    Look look(540, 960, "English", ui::Rect{0, 40, 540, 880});
    ASSERT_TRUE(look.IsLoaded());
    look.RunLayout();
    const ui::Rect screen{0, 0, 540, 960};
    ASSERT_NE(OnScreen(*look.Screen("mainMenuScreen")), screen)
        << "the content keeps to the safe area";
    for (const char* dim :
         {"@WindowsManager.languageSelectScreen", "@WindowsManager.watchAdPopup",
          "@WindowsManager.disclaimerScreen", "@InstallMinecraftPopup.background"}) {
        engine::GameObject* popup = look.Ref(dim);
        engine::GameObject* backdrop =
            popup->GetComponent<ui::ScreenGroup>() ? popup->FindChild("Dim") : popup;
        ASSERT_NE(backdrop, nullptr) << dim;
        EXPECT_EQ(OnScreen(*backdrop), screen) << dim;
    }
}

// The loading word stays in the middle of its panel while its dots count up, in both languages.
TEST(SceneLook, TheLoadingWordIsCentredWhateverItsDots) {
    for (const auto& [language, phrase] :
         {std::pair{"English", "loading"}, std::pair{"Russian", "loading"},
          std::pair{"English", "checking_connection"},
          std::pair{"Russian", "checking_connection"}}) {
        SCOPED_TRACE(std::string(language) + " " + phrase);
        Look look(540, 960, language);
        ASSERT_TRUE(look.IsLoaded());
        engine::GameObject& loading = *look.Screen("loadingScreen");
        auto* caption = loading.GetComponentInChildren<ui::TextMeshLabel>();
        const ui::Rect panel = OnScreen(*caption->GetGameObject().Parent());
        auto translation = localization::Localization::GetTranslation(phrase);
        ASSERT_TRUE(translation);
        const std::string word = translation->text;
        for (const char* dots : {"", ".", "..", "..."}) {
            caption->SetText(word + dots);
            look.RunLayout();
            const auto& chars = caption->Characters();
            const size_t last = ui::DecodeUtf8(word).size() - 1;
            ASSERT_GT(chars.size(), last);
            const ui::PlacedRect placed = ui::Layout::Place(caption->GetGameObject());
            const float left = (placed.pivotPoint.x + chars.front().box.x) * placed.scale;
            const float right = (placed.pivotPoint.x + chars[last].box.XMax()) * placed.scale;
            EXPECT_NEAR((left + right) / 2, panel.Center().x, 1) << language << " '" << dots << "'";
            EXPECT_EQ(caption->CachedTextGenerator().Lines().size(), 1u) << "'" << dots << "'";
            // The dots too keep clear of the panel's edge.
            const float end = (placed.pivotPoint.x + chars.back().box.XMax()) * placed.scale;
            EXPECT_LE(end, panel.XMax() - panel.width * 0.04f) << "'" << dots << "'";
        }
    }
}

// A wheel notch moves a list by about three lines of its text.
TEST(SceneLook, AWheelNotchScrollsAboutThreeLines) {
    Look look(540, 960, "English");
    ASSERT_TRUE(look.IsLoaded());
    look.RunLayout();
    int views = 0;
    for (engine::Component* c : look.Scene().AllComponents()) {
        auto* view = dynamic_cast<ui::ScrollView*>(c);
        if (!view)
            continue;
        ++views;
        auto* text = view->Content()->GetComponentInChildren<ui::TextBase>();
        ASSERT_NE(text, nullptr) << view->GetGameObject().Path();
        // Long enough that the notch isn't cut short by the end of the text.
        if (text->GetGameObject().GetComponent<ui::ContentSizeFitter>()) {
            text->SetText(text->GetText() + std::string(40, '\n') + "end");
            look.RunLayout();
        }
        const auto& lines = text->CachedTextGenerator().Lines();
        ASSERT_FALSE(lines.empty());
        const float line = (lines[0].top - lines[0].bottom) * text->LineSpacing();
        engine::RectTransform& content = view->Content()->Rect();
        const float before = content.anchoredPosition.y;
        ui::PointerEventData notch;
        notch.scrollDelta = -1;
        view->OnScroll(notch);
        const float lines_moved = (content.anchoredPosition.y - before) / line;
        EXPECT_GE(lines_moved, 2.5f) << view->GetGameObject().Path();
        EXPECT_LE(lines_moved, 3.5f) << view->GetGameObject().Path();
    }
    EXPECT_EQ(views, 4);
}

// Once accept and decline are gone the policy's text reaches down to where they were.
TEST(SceneLook, ThePolicyTextFillsTheRoomOfItsRemovedButtons) {
    Look look(540, 960, "English");
    ASSERT_TRUE(look.IsLoaded());
    look.Show({"privacyPolicyScreen"});
    look.RunLayout();
    auto* view = look.Screen("privacyPolicyScreen")->GetComponentInChildren<ui::ScrollView>();
    engine::GameObject& cancel = *look.Ref("@PrivacyPolicyScreen.cancelBtn");
    const float withButtons = OnScreen(*view->Viewport()).y;
    EXPECT_GE(withButtons, OnScreen(*look.Ref("@PrivacyPolicyScreen.okBtn")).YMax());
    look.Ref("@PrivacyPolicyScreen.okBtn")->SetActive(false);
    cancel.SetActive(false);
    look.RunLayout();
    EXPECT_LE(OnScreen(*view->Viewport()).y, OnScreen(cancel).y);
}

// Success and failure read apart before a word of them is read: each draws its own mark, in a
// colour of its own (green for success, red for failure), on the popup.
TEST(SceneLook, TheResultPopupDrawsSuccessAndFailureInAMarkAndAColourOfTheirOwn) {
    Look look(540, 960, "English");
    ASSERT_TRUE(look.IsLoaded());
    look.Show({"mainMenuScreen", "savingResult"});
    auto* popup = look.Screen("savingResult")->GetComponent<SaveResultPopup>();
    const engine::GameObject* panel = look.Ref("@SaveResultPopup.resultText")->Parent();
    struct Counts {
        int green = 0, red = 0;
    };
    auto draw = [&](SaveStatus status) {
        popup->SetSavingResultText(status);
        look.RunLayout();
        std::string error;
        auto picture = look.DrawBehindTexts(error);
        Counts counts;
        if (!picture)
            return counts;
        // Above the popup's button, whose colour is the app's and the same either way.
        const ui::Rect r = OnScreen(*panel);
        const float above = OnScreen(*look.Ref("@SaveResultPopup.closeButton")).YMax();
        for (int y = int(above) + 1; y < int(r.YMax()); ++y) {
            for (int x = int(r.x); x < int(r.XMax()); ++x) {
                const look::Rgb c = picture->At(x, y);
                counts.green += c.g > c.r + 0.3f && c.g > c.b + 0.2f;
                counts.red += c.r > c.g + 0.3f && c.r > c.b + 0.3f;
            }
        }
        return counts;
    };
    const Counts success = draw(SaveStatus::Successful);
    const Counts failure = draw(SaveStatus::Unsuccessful);
    // A mark of a few hundred pixels at least, in one colour only.
    EXPECT_GT(success.green, 400);
    EXPECT_EQ(success.red, 0);
    EXPECT_GT(failure.red, 400);
    EXPECT_EQ(failure.green, 0);
    // And not the same shape tinted: the marks' sprites differ.
    popup->SetSavingResultText(SaveStatus::Successful);
    auto* mark = look.Ref("@SaveResultPopup.resultMark")->GetComponent<ui::Image>();
    const render::Texture* successMark = mark->MainTexture();
    popup->SetSavingResultText(SaveStatus::Unsuccessful);
    EXPECT_NE(successMark, nullptr);
    EXPECT_NE(mark->MainTexture(), nullptr);
    EXPECT_NE(mark->MainTexture(), successMark);
}

// The banner keeps inside the safe area, clear of the system's navigation bar below it, and is
// 50 dp high, as a standard banner is, whatever the screen's width; the content rises above it.
TEST(SceneLook, TheBannerLiesInsideTheSafeAreaFiftyDpHigh) {
    struct Case {
        int w, h;
        float dpi;
        ui::Rect safe;
    } cases[] = {
        {540, 960, 240, {0, 0, 540, 960}},
        {1080, 2400, 420, {0, 126, 1080, 2190}},  // a navigation bar below, a notch above
        {1536, 2048, 320, {0, 96, 1536, 1952}},
        {2400, 1080, 420, {120, 63, 2160, 1017}},  // landscape, with the notch at a side
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h);
        look::LookOptions o = Look::Options(c.w, c.h, "English", c.safe, {});
        o.dpi = c.dpi;
        look::SceneLook look(o);
        ASSERT_TRUE(look.IsLoaded()) << where << ": " << look.Error();
        look.Show({"mainMenuScreen"});
        simads::TestBannerView banner("Test banner");
        look.RunLayout();
        const ui::Rect bar = OnScreen(*look.Scene().Find(banner.BarPath()));
        const float height = 50 * c.dpi / 160;
        EXPECT_NEAR(bar.x, c.safe.x, 0.5f) << where;
        EXPECT_NEAR(bar.width, c.safe.width, 0.5f) << where;
        EXPECT_NEAR(bar.y, c.safe.y, 0.5f) << where;
        EXPECT_NEAR(bar.height, height, 0.5f) << where;
        EXPECT_NEAR(ui::BottomBar::CoveredHeight(), c.safe.y + height, 0.5f) << where;
        for (engine::Component* comp : look.Scene().AllComponents()) {
            auto* button = dynamic_cast<ui::Button*>(comp);
            if (button && button->GetGameObject().Parent() == look.Screen("mainMenuScreen")) {
                EXPECT_GE(OnScreen(button->GetGameObject()).y, bar.YMax() - 0.5f)
                    << where << " " << button->GetGameObject().Path();
            }
        }
    }
}

// The native ad keeps away from the app's buttons, so a tap meant for one doesn't land on the ad:
// at least a button's height of space between them. The add-on's cover stays in view beside it,
// and the panel has no empty band inside however tall the screen.
TEST(SceneLook, TheNativeAdStandsClearOfEveryButtonAndTheCoverStays) {
    for (const look::ScreenSize& size : look::kCheckedSizes) {
        for (const char* language : look::kLanguages) {
            Look look(size.width, size.height, language);
            const std::string where = look.Where();
            ASSERT_TRUE(look.IsLoaded()) << where;
            look.Show({"mainMenuScreen"});
            look.FillNativeAd();
            look.ShowBanner();
            look.RunLayout();
            engine::GameObject* menu = look.Screen("mainMenuScreen");
            engine::GameObject* panel = look.Ref("@NativeAdsManager.nativeAdPanel");
            const ui::Rect ad = OnScreen(*panel);
            EXPECT_GE(ad.y, ui::BottomBar::CoveredHeight() - 0.5f) << where << ": under the banner";
            int buttons = 0;
            for (engine::Component* c : look.Scene().AllComponents()) {
                auto* button = dynamic_cast<ui::Button*>(c);
                if (!button || button->GetGameObject().Parent() != menu)
                    continue;
                ++buttons;
                const ui::Rect r = OnScreen(button->GetGameObject());
                const float apart = std::max(r.y - ad.YMax(), ad.y - r.YMax());
                EXPECT_GE(apart, r.height - 0.5f)
                    << where << ": " << button->GetGameObject().Name() << " is " << apart
                    << " px from the ad, its height " << r.height;
            }
            EXPECT_EQ(buttons, 7) << where;

            engine::GameObject* cover = menu->FindChild("Picture");
            ASSERT_NE(cover, nullptr);
            EXPECT_TRUE(cover->IsActiveInHierarchy()) << where;
            const ui::Rect shown = OnScreen(*cover);
            const ui::Rect overlap = shown.Intersect(ad);
            EXPECT_FALSE(overlap.width > 0 && overlap.height > 0)
                << where << ": the ad hides the cover";
            EXPECT_GE(shown.height, size.height * 0.12f) << where << ": the cover is too small";

            // The panel's parts, top to bottom, leave no band wider than its margins.
            std::vector<std::pair<float, float>> spans;
            for (const auto& part : panel->Children()) {
                if (part->Name() == "Card" || !part->IsActiveInHierarchy())
                    continue;
                const ui::Rect r = OnScreen(*part);
                spans.emplace_back(r.y, r.YMax());
            }
            std::sort(spans.begin(), spans.end());
            float reached = ad.y;
            float widest = 0;
            for (auto [low, high] : spans) {
                widest = std::max(widest, low - reached);
                reached = std::max(reached, high);
            }
            widest = std::max(widest, ad.YMax() - reached);
            EXPECT_LE(widest, ad.height * 0.1f) << where << ": an empty band inside the ad";
        }
    }
}

// The game's notice card lies over the top of the app's screen: no glyph of the app it reaches
// sticks out beside it (as the ends of the long Russian title did), at every size in both
// languages. Its lower edge may cross a line: a card of its own height can't know the layout.
TEST(SceneLook, TheGamesNoticeCoversTheGlyphsItReachesWhole) {
    for (const look::ScreenSize& size : look::kCheckedSizes) {
        for (const char* language : look::kLanguages) {
            Look look(size.width, size.height, language);
            const std::string where = look.Where();
            ASSERT_TRUE(look.IsLoaded()) << where;
            look.Show({"mainMenuScreen"});
            for (bool detail : {false, true}) {
                desktop::GameNoticeView::Show(
                    {true, "Mossy Burrows imported into the game", detail ? "a reason" : ""});
                look.RunLayout();
                engine::GameObject* notice =
                    look.Scene().Find(desktop::GameNoticeView::ShownPath());
                ASSERT_NE(notice, nullptr) << where;
                const ui::Rect card = OnScreen(*notice->FindChild("Card"));
                int reached = 0;
                for (engine::Component* c : look.Scene().AllComponents()) {
                    auto* label = dynamic_cast<ui::TextMeshLabel*>(c);
                    if (!label || !label->IsActiveAndEnabled() ||
                        label->GetGameObject().IsDescendantOf(*notice) ||
                        ui::UiFrameBuilder::EffectiveAlpha(label->GetGameObject()) <= 0)
                        continue;
                    const ui::PlacedRect placed = ui::Layout::Place(label->GetGameObject());
                    for (const ui::CharacterInfo& ch : label->Characters()) {
                        if (ch.box.width <= 0 || ch.box.height <= 0)
                            continue;
                        const ui::Rect glyph{(placed.pivotPoint.x + ch.box.x) * placed.scale,
                                             (placed.pivotPoint.y + ch.box.y) * placed.scale,
                                             ch.box.width * placed.scale,
                                             ch.box.height * placed.scale};
                        const ui::Rect under = glyph.Intersect(card);
                        if (under.width <= 0 || under.height <= 0)
                            continue;
                        ++reached;
                        EXPECT_GE(under.width, glyph.width - 0.5f)
                            << where << ": a glyph of " << label->GetGameObject().Path()
                            << " sticks out beside the notice";
                    }
                }
                EXPECT_GT(reached, 0) << where << ": the notice covers the title";
            }
        }
    }
}

// The disclaimer ends under its text: its close button follows the last line with no empty band
// above it, and the panel ends under the button, in both languages at every size.
TEST(SceneLook, TheDisclaimersCloseButtonFollowsItsText) {
    for (const look::ScreenSize& size : look::kCheckedSizes) {
        for (const char* language : look::kLanguages) {
            Look look(size.width, size.height, language);
            const std::string where = look.Where();
            ASSERT_TRUE(look.IsLoaded()) << where;
            look.Show({"helpScreen", "disclaimerScreen"});
            look.RunLayout();
            engine::GameObject* close = look.Ref("@DisclaimerPopup.closeButton");
            ASSERT_NE(close, nullptr);
            const ui::Rect button = OnScreen(*close);
            // The text is the panel's label that isn't a title or a button's.
            auto* text = look.Screen("disclaimerScreen")
                             ->FindChild("Panel")
                             ->FindChild("Text")
                             ->GetComponent<ui::TextMeshLabel>();
            ASSERT_NE(text, nullptr);
            const ui::PlacedRect placed = ui::Layout::Place(text->GetGameObject());
            float lastLine = 1e9f;
            for (const ui::CharacterInfo& ch : text->Characters()) {
                if (ch.box.height > 0)
                    lastLine = std::min(lastLine, (placed.pivotPoint.y + ch.box.y) * placed.scale);
            }
            const float lineHeight =
                static_cast<float>(text->FontSize()) * text->LineSpacing() * placed.scale;
            EXPECT_LE(lastLine - button.YMax(), 2 * lineHeight) << where << ": a band above Close";
            EXPECT_GT(lastLine - button.YMax(), 0) << where << ": Close over the text";
            const ui::Rect panel = OnScreen(*text->GetGameObject().Parent());
            EXPECT_GE(button.y - panel.y, 0) << where << ": Close hangs out of the panel";
            EXPECT_LE(button.y - panel.y, button.height) << where << ": a band under Close";
        }
    }
}

// Every popup's close button has the one colour: a close is the same act everywhere.
TEST(SceneLook, EveryPopupsCloseButtonHasOneColour) {
    Look look(540, 960, "English");
    ASSERT_TRUE(look.IsLoaded());
    const char* buttons[] = {"@LanguagePopup.closeButton", "@InstallMinecraftPopup.closeButton",
                             "@DisclaimerPopup.closeButton", "@SaveResultPopup.closeButton"};
    auto colour = [&](const char* ref) {
        engine::GameObject* button = look.Ref(ref);
        EXPECT_NE(button, nullptr) << ref;
        auto* image = button ? button->GetComponent<ui::Image>() : nullptr;
        EXPECT_NE(image, nullptr) << ref;
        return image ? image->GetColor() : ui::Color{};
    };
    const ui::Color first = colour(buttons[0]);
    EXPECT_EQ(first.a, 1) << "a plain face, not an icon";
    for (const char* ref : buttons)
        EXPECT_EQ(colour(ref), first) << ref;
}

}  // namespace

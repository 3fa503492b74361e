// The app's own scene as a person sees it, drawn headless with the real font and pictures: every
// text readable against what lies behind it, no title broken inside a word, nothing under the ad
// banner, dims over the whole screen, a centred loading caption, buttons that look enabled, a
// wheel notch of about three lines.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backends/ads/TestAdViews.h"
#include "backends/png/Png.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/localization/Localization.h"
#include "platform/localization/LocalizedBehaviour.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutControllers.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextBase.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/ui/UiRuntime.h"
#include "platform/ui/Utf8.h"
#include "screens/SaveResultPopup.h"
#include "support/AppScene.h"
#include "support/AppScreen.h"

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// WCAG's relative luminance and contrast ratio.
float Luminance(Rgb c) {
    auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(Rgb a, Rgb b) {
    float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

class Picture {
public:
    explicit Picture(const std::string& path) {
        std::string error;
        m_loaded = png::Decode(path, {}, m_picture, error);
    }
    bool IsLoaded() const { return m_loaded; }
    int Width() const { return m_picture.width; }
    int Height() const { return m_picture.height; }
    // x, y in screen pixels with y up, as the UI counts them.
    Rgb At(int x, int y) const {
        const int row = m_picture.height - 1 - y;
        const std::uint8_t* p = m_picture.rgba.data() + (row * m_picture.width + x) * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }

private:
    png::Picture m_picture;
    bool m_loaded = false;
};

using testsupport::kContentScreens;
using testsupport::kOverlayScreens;

// The real scene on a headless screen, loaded but not started: nothing runs but layout and
// drawing, and the test decides which screens show.
class Look {
public:
    Look(int width, int height, const std::string& language,
         std::optional<ui::Rect> safeArea = std::nullopt)
        : engine(std::make_unique<engine::FixedStepClock>(0.02)) {
        ui::FrontendOptions o = testsupport::AppScreenOptions(width, height, 240);
        o.safeArea = safeArea;
        o.language = language;
        std::string error;
        frontend = ui::Frontend::Create(engine, o, error);
        EXPECT_NE(frontend, nullptr) << error;
        if (!frontend)
            return;
        auto loaded = Scene().LoadFromFile(ADDON_SOURCE_DIR "/assets/scene.json");
        EXPECT_TRUE(loaded.ok) << loaded.error;
        ok = loaded.ok;
    }
    ~Look() {
        banner.reset();
        ad.reset();
        Scene().Clear();
        frontend.reset();
        localization::Localization::Clear();
    }

    engine::Scene& Scene() { return engine.GetScene(); }
    engine::GameObject* Ref(const std::string& path) {
        return testsupport::SceneRef(Scene(), path);
    }
    engine::GameObject* Screen(const std::string& field) { return Ref("@WindowsManager." + field); }

    // Shows exactly these screens, each at its resting place, as the window manager leaves them.
    void Show(const std::vector<const char*>& fields) {
        for (const char* field : kContentScreens)
            SetShown(*Screen(field), false);
        for (const char* field : kOverlayScreens)
            SetShown(*Screen(field), false);
        for (const char* field : fields) {
            engine::GameObject& screen = *Screen(field);
            SetShown(screen, true);
            screen.Rect().anchoredPosition = {0, 0};
        }
    }
    static void SetShown(engine::GameObject& screen, bool shown) {
        auto* group = screen.GetComponent<ui::ScreenGroup>();
        group->SetAlpha(shown ? 1 : 0);
        group->SetBlocksInput(shown);
        // The loading and saving popups are raised above everything while they show.
        auto* canvas = screen.GetComponent<ui::Canvas>();
        if (canvas && (canvas->SortingOrder() == -1 || canvas->SortingOrder() == 9))
            canvas->SetSortingOrder(shown ? 9 : -1);
    }

    // Every scroll view of the shown screens at its top (1) or bottom (0).
    void ScrollShown(float position) {
        frontend->Ui().RunLayout();
        for (engine::Component* c : Scene().AllComponents()) {
            auto* view = dynamic_cast<ui::ScrollView*>(c);
            if (view && view->IsActiveAndEnabled() &&
                ui::UiFrameBuilder::EffectiveAlpha(view->GetGameObject()) > 0)
                view->SetVerticalNormalizedPosition(position);
        }
        frontend->Ui().RunLayout();
    }

    // What the native panel shows once the bundled sample ad has arrived.
    void FillNativeAd() {
        const std::string root = "Canvas/Safe/MainMenu/NativeAd/Root";
        Scene().Find(root)->SetActive(true);
        auto text = [&](const char* child, const char* value) {
            Scene().Find(root + "/" + child)->GetComponent<ui::TextMeshLabel>()->SetText(value);
        };
        text("Headline", "Block Builder Deluxe");
        text("Store", "Sample Store");
        text("Body",
             "Build castles, farms and whole towns with friends. A sample ad, shown by the "
             "simulated ad network.");
        text("ButtonText", "Install");
        Scene()
            .Find(root + "/Icon")
            ->GetComponent<ui::RawImage>()
            ->SetTexture(ui::Resources::Texture("ads/sample-icon.png"));
        Scene()
            .Find(root + "/BigImage")
            ->GetComponent<ui::RawImage>()
            ->SetTexture(ui::Resources::Texture("ads/sample-image.png"));
    }

    void ShowBanner() { banner = std::make_unique<simads::TestBannerView>("Test banner: AdMob"); }

    // The frame drawn without any text: what lies behind the texts.
    std::unique_ptr<Picture> DrawBehindTexts() {
        std::vector<std::pair<ui::TextBase*, float>> hidden;
        for (engine::Component* c : Scene().AllComponents()) {
            if (auto* text = dynamic_cast<ui::TextBase*>(c)) {
                hidden.emplace_back(text, text->GetAlpha());
                text->SetAlpha(0);
            }
        }
        std::string error;
        const std::string path = (dir / ("behind" + std::to_string(++shots) + ".png")).string();
        bool saved = frontend->Screenshot(path, error);
        EXPECT_TRUE(saved) << error;
        for (auto& [text, alpha] : hidden)
            text->SetAlpha(alpha);
        auto picture = std::make_unique<Picture>(path);
        EXPECT_TRUE(picture->IsLoaded());
        return picture->IsLoaded() ? std::move(picture) : nullptr;
    }

    const ui::UiFrame& Frame() { return frontend->Ui().Frame(); }

    storage_test::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<ui::Frontend> frontend;
    std::unique_ptr<simads::TestBannerView> banner;
    std::unique_ptr<simads::TestAdView> ad;
    bool ok = false;
    int shots = 0;
};

// The lowest contrast of each drawn text's glyphs against the pixels behind them, per label.
struct TextContrast {
    std::string label;
    std::string text;
    float worst;
};

// What is drawn, bottom to top, with each item's rectangle on the screen.
struct Drawn {
    const ui::DrawItem* item;
    ui::Rect screen;  // pixels, clipped
};

std::vector<Drawn> DrawOrder(const ui::UiFrame& frame) {
    std::vector<Drawn> order;
    for (const ui::CanvasLayer& layer : frame) {
        for (const ui::DrawItem& item : layer.items) {
            if (item.groupAlpha * item.graphic->GetAlpha() <= 0 ||
                item.graphic->GetMesh().VertexCount() == 0)
                continue;
            ui::Rect r = item.clipped ? item.rect.Intersect(item.clip) : item.rect;
            order.push_back({&item,
                             {r.x * item.scale, r.y * item.scale, r.width * item.scale,
                              r.height * item.scale}});
        }
    }
    return order;
}

std::vector<TextContrast> MeasureTexts(const ui::UiFrame& frame, const Picture& behind) {
    std::vector<TextContrast> found;
    const std::vector<Drawn> order = DrawOrder(frame);
    for (size_t at = 0; at < order.size(); ++at) {
        const ui::DrawItem& item = *order[at].item;
        auto* text = dynamic_cast<ui::TextBase*>(item.graphic);
        const float alpha = item.groupAlpha * (text ? text->GetAlpha() : 0);
        if (!text || alpha <= 0)
            continue;
        // A glyph that something drawn later lies over (a popup's dim or panel) is not on
        // the background it is measured against; the popup's own texts are.
        auto covered = [&](ui::Vec2 p) {
            for (size_t later = at + 1; later < order.size(); ++later) {
                if (!dynamic_cast<ui::TextBase*>(order[later].item->graphic) &&
                    order[later].screen.Contains(p))
                    return true;
            }
            return false;
        };
        const render::Mesh& mesh = text->GetMesh();
        float worst = 100;
        for (int q = 0; q + 3 < mesh.VertexCount(); q += 4) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            int a = 0;
            for (int k = 0; k < 4; ++k) {
                const render::Vertex& v = mesh.GetVertex(q + k);
                x0 = std::min(x0, (item.pivot.x + v.position.x) * item.scale);
                x1 = std::max(x1, (item.pivot.x + v.position.x) * item.scale);
                y0 = std::min(y0, (item.pivot.y + v.position.y) * item.scale);
                y1 = std::max(y1, (item.pivot.y + v.position.y) * item.scale);
                a = std::max<int>(a, v.color.a);
            }
            if (item.clipped) {
                x0 = std::max(x0, item.clip.x * item.scale);
                y0 = std::max(y0, item.clip.y * item.scale);
                x1 = std::min(x1, item.clip.XMax() * item.scale);
                y1 = std::min(y1, item.clip.YMax() * item.scale);
            }
            // Whole pixels inside the glyph's box, on the screen.
            const int px0 = std::max(0, static_cast<int>(std::ceil(x0)));
            const int py0 = std::max(0, static_cast<int>(std::ceil(y0)));
            const int px1 = std::min(behind.Width(), static_cast<int>(std::floor(x1)));
            const int py1 = std::min(behind.Height(), static_cast<int>(std::floor(y1)));
            if (a == 0 || px1 - px0 < 2 || py1 - py0 < 2 || covered({(x0 + x1) / 2, (y0 + y1) / 2}))
                continue;
            const render::Vertex& v = mesh.GetVertex(q);
            const float ta = alpha * static_cast<float>(a) / 255.0f;
            const Rgb color{v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f};
            for (int y = py0; y < py1; ++y) {
                for (int x = px0; x < px1; ++x) {
                    const Rgb back = behind.At(x, y);
                    const Rgb shown{color.r * ta + back.r * (1 - ta),
                                    color.g * ta + back.g * (1 - ta),
                                    color.b * ta + back.b * (1 - ta)};
                    worst = std::min(worst, Contrast(shown, back));
                }
            }
        }
        if (worst < 100)
            found.push_back({text->GetGameObject().Path(), text->GetText(), worst});
    }
    return found;
}

// A button's label against its own plain, opaque background under each state's tint.
struct TintedContrast {
    std::string label;
    const char* state;
    float ratio;
};

std::vector<TintedContrast> MeasureTints(const ui::UiFrame& frame) {
    std::vector<TintedContrast> found;
    for (const ui::CanvasLayer& layer : frame) {
        for (const ui::DrawItem& item : layer.items) {
            auto* text = dynamic_cast<ui::TextBase*>(item.graphic);
            if (!text || item.groupAlpha <= 0 || text->GetAlpha() <= 0 || text->GetText().empty())
                continue;
            const engine::GameObject* o = text->GetGameObject().Parent();
            ui::Button* button = o ? o->GetComponent<ui::Button>() : nullptr;
            auto* image = button ? dynamic_cast<ui::Image*>(button->TargetGraphic()) : nullptr;
            if (!image || button->GetTransition() != ui::Transition::ColorTint ||
                image->GetSprite().IsValid() || image->GetColor().a < 1)
                continue;
            const ui::Color base = image->GetColor();
            const ui::Color label = text->GetColor();
            const ui::ColorBlock& colors = button->Colors();
            for (auto [state, tint] : {std::pair{"normal", colors.normalColor},
                                       std::pair{"highlighted", colors.highlightedColor},
                                       std::pair{"pressed", colors.pressedColor}}) {
                const Rgb back{std::clamp(base.r * tint.r, 0.0f, 1.0f),
                               std::clamp(base.g * tint.g, 0.0f, 1.0f),
                               std::clamp(base.b * tint.b, 0.0f, 1.0f)};
                found.push_back({text->GetGameObject().Path(), state,
                                 Contrast({label.r, label.g, label.b}, back)});
            }
        }
    }
    return found;
}

// An enabled button must not look sunk into what surrounds it: it is lighter than the pixels
// just outside it.
struct ButtonSurround {
    std::string button;
    float button_luminance;
    float around_luminance;
};

std::vector<ButtonSurround> MeasureButtons(const ui::UiFrame& frame, const Picture& behind) {
    std::vector<ButtonSurround> found;
    for (const ui::CanvasLayer& layer : frame) {
        for (const ui::DrawItem& item : layer.items) {
            auto* image = dynamic_cast<ui::Image*>(item.graphic);
            if (!image || item.groupAlpha <= 0 || !item.hittable)
                continue;
            auto* button = image->GetComponent<ui::Button>();
            if (!button || !button->IsInteractable() || button->TargetGraphic() != image ||
                button->GetTransition() != ui::Transition::ColorTint ||
                image->GetSprite().IsValid() || image->GetColor().a < 1)
                continue;
            const ui::Rect r{item.rect.x * item.scale, item.rect.y * item.scale,
                             item.rect.width * item.scale, item.rect.height * item.scale};
            const ui::Vec2 c = r.Center();
            const ui::Vec2 around[] = {
                {r.x - 4, c.y}, {r.XMax() + 4, c.y}, {c.x, r.y - 4}, {c.x, r.YMax() + 4}};
            float sum = 0;
            int n = 0;
            for (ui::Vec2 p : around) {
                const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
                if (x < 0 || y < 0 || x >= behind.Width() || y >= behind.Height())
                    continue;
                sum += Luminance(behind.At(x, y));
                ++n;
            }
            if (n == 0)
                continue;
            const ui::Color color = image->GetColor();
            found.push_back({image->GetGameObject().Path(), Luminance({color.r, color.g, color.b}),
                             sum / static_cast<float>(n)});
        }
    }
    return found;
}

struct State {
    const char* name;
    std::function<void(Look&)> show;
};

std::vector<State> EveryScreen() {
    auto over = [](std::initializer_list<const char*> fields,
                   std::function<void(Look&)> extra = {}) {
        std::vector<const char*> list(fields);
        return [list, extra](Look& look) {
            look.Show(list);
            if (extra)
                extra(look);
        };
    };
    auto phrase = [](const char* name) {
        auto t = localization::Localization::GetTranslation(name);
        return t ? t->text : std::string();
    };
    return {
        {"policy at start", over({"privacyPolicyScreen"})},
        {"policy scrolled down", over({"privacyPolicyScreen"}, [](Look& l) { l.ScrollShown(0); })},
        {"main menu with the native ad and the banner", over({"mainMenuScreen"},
                                                             [](Look& l) {
                                                                 l.FillNativeAd();
                                                                 l.ShowBanner();
                                                             })},
        {"description", over({"descriptionScreen"})},
        {"description scrolled down",
         over({"descriptionScreen"}, [](Look& l) { l.ScrollShown(0); })},
        {"screenshots", over({"screenshotsScreen"})},
        {"screenshots scrolled down",
         over({"screenshotsScreen"}, [](Look& l) { l.ScrollShown(0); })},
        {"manual", over({"helpScreen"})},
        {"manual scrolled down", over({"helpScreen"}, [](Look& l) { l.ScrollShown(0); })},
        {"disclaimer over the manual", over({"helpScreen", "disclaimerScreen"})},
        {"policy over the manual",
         over({"helpScreen", "privacyPolicyScreen"},
              [](Look& l) {
                  l.Ref("@PrivacyPolicyScreen.okBtn")->SetActive(false);
                  l.Ref("@PrivacyPolicyScreen.cancelBtn")->SetActive(false);
              })},
        {"language", over({"mainMenuScreen", "languageSelectScreen"})},
        {"offer", over({"mainMenuScreen", "watchAdPopup"})},
        {"install the game", over({"mainMenuScreen", "installMinecraftPopup"})},
        {"loading", over({"mainMenuScreen", "loadingScreen"},
                         [phrase](Look& l) {
                             l.Screen("loadingScreen")
                                 ->GetComponentInChildren<ui::TextMeshLabel>()
                                 ->SetText(phrase("loading") + "...");
                         })},
        {"checking the connection", over({"mainMenuScreen", "loadingScreen"},
                                         [phrase](Look& l) {
                                             l.Screen("loadingScreen")
                                                 ->GetComponentInChildren<ui::TextMeshLabel>()
                                                 ->SetText(phrase("checking_connection") + "...");
                                         })},
        {"saving", over({"mainMenuScreen", "savingScreen"})},
        {"saved", over({"mainMenuScreen", "savingResult"},
                       [](Look& l) {
                           l.Screen("savingResult")
                               ->GetComponent<SaveResultPopup>()
                               ->SetSavingResultText(SaveStatus::Successful);
                       })},
        {"not saved", over({"mainMenuScreen", "savingResult"},
                           [](Look& l) {
                               l.Screen("savingResult")
                                   ->GetComponent<SaveResultPopup>()
                                   ->SetSavingResultText(SaveStatus::Unsuccessful);
                           })},
        {"a test ad", over({"mainMenuScreen"},
                           [](Look& l) {
                               l.ad = std::make_unique<simads::TestAdView>(
                                   "Test ad", "AdMob interstitial unit-i", [] {});
                               l.ad->SetStatus("Closes in 3 s");
                           })},
    };
}

struct LanguageCase : ::testing::TestWithParam<const char*> {};

TEST_P(LanguageCase, EveryTextOfEveryScreenIsReadableAndEveryButtonLooksEnabled) {
    Look look(540, 960, GetParam());
    ASSERT_TRUE(look.ok);
    std::set<std::string> faults;
    int texts = 0;
    for (const State& state : EveryScreen()) {
        look.banner.reset();
        look.ad.reset();
        look.Scene().Find("Canvas/Safe/MainMenu/NativeAd/Root")->SetActive(false);
        state.show(look);
        auto behind = look.DrawBehindTexts();
        ASSERT_NE(behind, nullptr) << state.name;
        for (const TextContrast& t : MeasureTexts(look.Frame(), *behind)) {
            ++texts;
            if (t.worst < 4.5f)
                faults.insert(std::string(state.name) + ": " + t.label + " '" +
                              t.text.substr(0, 40) + "' contrast " + std::to_string(t.worst));
        }
        for (const TintedContrast& t : MeasureTints(look.Frame())) {
            if (t.ratio < 4.5f)
                faults.insert(t.label + " " + t.state + " contrast " + std::to_string(t.ratio));
        }
        for (const ButtonSurround& b : MeasureButtons(look.Frame(), *behind)) {
            if (b.button_luminance <= b.around_luminance)
                faults.insert(b.button + " is darker than what surrounds it (" +
                              std::to_string(b.button_luminance) + " against " +
                              std::to_string(b.around_luminance) + ")");
        }
    }
    EXPECT_GT(texts, 50);  // the measure saw the screens
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_EQ(all, "");
}

INSTANTIATE_TEST_SUITE_P(SceneLook, LanguageCase, ::testing::Values("English", "Russian"));

bool BreaksAfter(char32_t c) {
    return c == U' ' || c == U'\n' || c == U'-' || c == U'/' || c == U'\u2013' || c == U'\u2014';
}

// Where a label's lines break inside a word: "Конфиденциальност|ь".
std::vector<std::string> BrokenWords(ui::TextMeshLabel& label) {
    std::vector<std::string> broken;
    const auto& chars = label.Characters();
    for (size_t i = 1; i < chars.size(); ++i) {
        if (chars[i].line == chars[i - 1].line || BreaksAfter(chars[i - 1].codePoint) ||
            chars[i].codePoint == U' ')
            continue;
        std::u32string around;
        for (size_t k = i >= 12 ? i - 12 : 0; k < std::min(chars.size(), i + 6); ++k) {
            if (k == i)
                around += U'|';
            around += chars[k].codePoint;
        }
        broken.push_back(ui::EncodeUtf8(around));
    }
    return broken;
}

// A phone, a tall phone and a tablet.
struct Size {
    int w, h;
};
const Size kSizes[] = {{540, 960}, {1080, 2400}, {1536, 2048}};

// Runs `check` on each laid-out, shown text-mesh label of the scene on a phone, a tall phone and a
// tablet, in both languages; `where` names the screen size and language. `prepare`, if given, puts
// the scene into further states, calling its argument after each (named by a suffix).
void ForEachShownLabel(
    const std::function<void(ui::TextMeshLabel&, const std::string& where)>& check,
    const std::function<void(Look&, const std::function<void(const std::string&)>&)>& prepare =
        nullptr) {
    int labels = 0;
    for (const Size& size : kSizes) {
        for (const char* language : {"English", "Russian"}) {
            Look look(size.w, size.h, language);
            ASSERT_TRUE(look.ok);
            auto checkAll = [&](const std::string& state) {
                look.frontend->Ui().RunLayout();
                const std::string where =
                    std::to_string(size.w) + "x" + std::to_string(size.h) + " " + language + state;
                for (engine::Component* c : look.Scene().AllComponents()) {
                    auto* label = dynamic_cast<ui::TextMeshLabel*>(c);
                    if (!label || !label->IsActiveAndEnabled() || label->GetText().empty())
                        continue;
                    ++labels;
                    check(*label, where);
                }
            };
            checkAll("");
            if (prepare)
                prepare(look, checkAll);
        }
    }
    EXPECT_GT(labels, 100);
}

TEST(SceneLook, NoLabelBreaksInsideAWordOnAPhoneATallPhoneOrATablet) {
    std::string faults;
    ForEachShownLabel([&](ui::TextMeshLabel& label, const std::string& where) {
        for (const std::string& at : BrokenWords(label))
            faults += where + ": " + label.GetGameObject().Path() + " '" + at + "'\n";
    });
    EXPECT_EQ(faults, "");
}

// A label whose lines don't fit its box leaves the last ones out without a sign: every text of
// the scene, both results of an install included, must show whole.
TEST(SceneLook, NoLabelLeavesOutALineOnAPhoneATallPhoneOrATablet) {
    std::string faults;
    ForEachShownLabel(
        [&](ui::TextMeshLabel& label, const std::string& where) {
            if (label.GetVerticalOverflow() != ui::VerticalOverflow::Truncate)
                return;
            const size_t shown = label.Characters().size();
            const size_t whole = ui::DecodeUtf8(label.GetParsedText()).size();
            if (shown < whole) {
                faults += where + ": " + label.GetGameObject().Path() + " shows " +
                          std::to_string(shown) + " of " + std::to_string(whole) + " characters\n";
            }
        },
        [](Look& look, const std::function<void(const std::string&)>& checkAll) {
            for (engine::Component* c : look.Scene().AllComponents()) {
                if (auto* result = dynamic_cast<SaveResultPopup*>(c)) {
                    result->SetSavingResultText(SaveStatus::Successful);
                    checkAll(", install succeeded");
                    result->SetSavingResultText(SaveStatus::Unsuccessful);
                    checkAll(", install failed");
                }
            }
        });
    EXPECT_EQ(faults, "");
}

// Screen pixels of an object's rectangle.
ui::Rect OnScreen(const engine::GameObject& object) {
    ui::PlacedRect p = ui::Layout::Place(object);
    return {p.rect.x * p.scale, p.rect.y * p.scale, p.rect.width * p.scale,
            p.rect.height * p.scale};
}

// With the banner up, every button of every content screen and the end of every list, scrolled
// down, lie above it.
TEST(SceneLook, NothingOfTheContentLiesUnderTheBanner) {
    std::string faults;
    for (const Size& size : kSizes) {
        for (const char* language : {"English", "Russian"}) {
            Look look(size.w, size.h, language);
            ASSERT_TRUE(look.ok);
            look.ShowBanner();
            look.FillNativeAd();
            const std::string where =
                std::to_string(size.w) + "x" + std::to_string(size.h) + " " + language + ": ";
            // The native ad keeps to its own place, off the menu's buttons.
            look.Show({"mainMenuScreen"});
            look.frontend->Ui().RunLayout();
            const ui::Rect ad = OnScreen(*look.Scene().Find("Canvas/Safe/MainMenu/NativeAd/Root"));
            for (engine::Component* c : look.Scene().AllComponents()) {
                auto* button = dynamic_cast<ui::Button*>(c);
                if (!button || button->GetGameObject().Parent() != look.Screen("mainMenuScreen"))
                    continue;
                const ui::Rect r = OnScreen(button->GetGameObject());
                if (r.Intersect(ad).width * r.Intersect(ad).height > 0)
                    faults +=
                        where + "the native ad lies over " + button->GetGameObject().Path() + "\n";
            }
            for (const char* field : kContentScreens) {
                look.Show({field});
                look.ScrollShown(0);
                const float bannerTop = ui::BottomBar::CoveredHeight();
                ASSERT_GT(bannerTop, 0);
                engine::GameObject& screen = *look.Screen(field);
                for (engine::Component* c : look.Scene().AllComponents()) {
                    engine::GameObject& o = c->GetGameObject();
                    const bool inScreen = o.Path().rfind(screen.Path() + "/", 0) == 0;
                    if (!inScreen || !c->IsActiveAndEnabled())
                        continue;
                    float bottom = 0;
                    // A backdrop over the whole screen (a tap anywhere closes) lies under
                    // everything.
                    if (dynamic_cast<ui::Button*>(c) && !o.GetComponent<ui::FillScreen>()) {
                        bottom = OnScreen(o).y;
                    } else if (auto* view = dynamic_cast<ui::ScrollView*>(c)) {
                        // Its end, scrolled into view, and the view itself.
                        bottom =
                            std::min(OnScreen(*view->Content()).y, OnScreen(*view->Viewport()).y);
                    } else {
                        continue;
                    }
                    if (bottom < bannerTop - 0.5f)
                        faults += where + o.Path() + " reaches down to " + std::to_string(bottom) +
                                  ", the banner up to " + std::to_string(bannerTop) + "\n";
                }
            }
        }
    }
    EXPECT_EQ(faults, "");
}

// The dims of the popups over the content darken the status bar and the notch as well.
TEST(SceneLook, PopupDimsCoverTheScreenOutsideTheSafeArea) {
    Look look(540, 960, "English", ui::Rect{0, 40, 540, 880});
    ASSERT_TRUE(look.ok);
    look.frontend->Ui().RunLayout();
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

// The loading words (the ad step's and the connection check's) stay whole on one line in the
// middle of their panel while their dots count up, in both languages.
TEST(SceneLook, TheLoadingWordIsCentredWhateverItsDots) {
    for (const auto& [language, phrase] :
         {std::pair{"English", "loading"}, std::pair{"Russian", "loading"},
          std::pair{"English", "checking_connection"},
          std::pair{"Russian", "checking_connection"}}) {
        SCOPED_TRACE(std::string(language) + " " + phrase);
        Look look(540, 960, language);
        ASSERT_TRUE(look.ok);
        engine::GameObject& loading = *look.Screen("loadingScreen");
        auto* caption = loading.GetComponentInChildren<ui::TextMeshLabel>();
        const ui::Rect panel = OnScreen(*caption->GetGameObject().Parent());
        auto translation = localization::Localization::GetTranslation(phrase);
        ASSERT_TRUE(translation);
        const std::string word = translation->text;
        for (const char* dots : {"", ".", "..", "..."}) {
            caption->SetText(word + dots);
            look.frontend->Ui().RunLayout();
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
    ASSERT_TRUE(look.ok);
    look.frontend->Ui().RunLayout();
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
            look.frontend->Ui().RunLayout();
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
    ASSERT_TRUE(look.ok);
    look.Show({"privacyPolicyScreen"});
    look.frontend->Ui().RunLayout();
    auto* view = look.Screen("privacyPolicyScreen")->GetComponentInChildren<ui::ScrollView>();
    engine::GameObject& cancel = *look.Ref("@PrivacyPolicyScreen.cancelBtn");
    const float withButtons = OnScreen(*view->Viewport()).y;
    EXPECT_GE(withButtons, OnScreen(*look.Ref("@PrivacyPolicyScreen.okBtn")).YMax());
    look.Ref("@PrivacyPolicyScreen.okBtn")->SetActive(false);
    cancel.SetActive(false);
    look.frontend->Ui().RunLayout();
    EXPECT_LE(OnScreen(*view->Viewport()).y, OnScreen(cancel).y);
}

// Success and failure read apart before a word of them is read: each draws its own mark, in a
// colour of its own (green for success, red for failure), on the popup.
TEST(SceneLook, TheResultPopupDrawsSuccessAndFailureInAMarkAndAColourOfTheirOwn) {
    Look look(540, 960, "English");
    ASSERT_TRUE(look.ok);
    look.Show({"mainMenuScreen", "savingResult"});
    auto* popup = look.Screen("savingResult")->GetComponent<SaveResultPopup>();
    const engine::GameObject* panel = look.Ref("@SaveResultPopup.resultText")->Parent();
    struct Counts {
        int green = 0, red = 0;
    };
    auto draw = [&](SaveStatus status) {
        popup->SetSavingResultText(status);
        look.frontend->Ui().RunLayout();
        auto picture = look.DrawBehindTexts();
        Counts counts;
        if (!picture)
            return counts;
        // Above the popup's button, whose colour is the app's and the same either way.
        const ui::Rect r = OnScreen(*panel);
        const float above = OnScreen(*look.Ref("@SaveResultPopup.closeButton")).YMax();
        for (int y = int(above) + 1; y < int(r.YMax()); ++y) {
            for (int x = int(r.x); x < int(r.XMax()); ++x) {
                const Rgb c = picture->At(x, y);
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

}  // namespace

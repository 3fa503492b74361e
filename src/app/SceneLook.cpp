/*
 * Lays a scene out without a window at one size and language and measures how it looks. SceneLook
 * owns the running frontend and puts it into states, which EveryScreen lists. The Measure
 * functions read a finished UI frame and return plain numbers; the Check functions bring up the
 * states, hold the numbers against limits and word the problems. CheckLayout runs the checks with
 * a new SceneLook for each size and language. The checks of one look share its scene, so what one
 * leaves shown is what the next starts from.
 */
#include "app/SceneLook.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>

#include "backends/ads/TestAdViews.h"
#include "backends/png/Png.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/localization/Localization.h"
#include "platform/localization/LocalizedBehaviour.h"
#include "platform/script/Script.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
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

namespace look {

// Relative luminance as WCAG has it: each sRGB channel is turned back into linear light and then
// weighted, green the most. The weights add up to 1, so black gives 0 and white gives 1.
float Luminance(Rgb c) {
    auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// Runs from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 + 0.05). The order of
// the two colours doesn't matter, and the 0.05 keeps the divisor above zero.
float Contrast(Rgb a, Rgb b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::optional<Picture> Picture::Load(const std::string& path, std::string& error) {
    png::Picture decoded;
    if (!png::Decode(path, {}, decoded, error))
        return std::nullopt;
    Picture picture;
    picture.m_width = decoded.width;
    picture.m_height = decoded.height;
    picture.m_pixels = std::move(decoded.rgba);
    // At steps through the bytes by this count, so it has to agree with how the pixels are stored:
    // four bytes each here, three in FromRgb.
    picture.m_channels = 4;
    return picture;
}

std::optional<Picture> Picture::FromRgb(int width, int height, std::vector<std::uint8_t> rgb) {
    // At has no bounds check of its own, so a buffer that isn't exactly three bytes a pixel is
    // turned away here. The product is taken in size_t, as three ints multiplied could overflow.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return std::nullopt;
    Picture picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_pixels = std::move(rgb);
    picture.m_channels = 3;
    return picture;
}

Rgb Picture::At(int x, int y) const {
    // Rows are stored from the top while y counts up from the bottom, as the UI's rectangles do:
    // in a picture 100 high, y 0 reads row 99. The caller keeps x and y inside the picture.
    const int row = m_height - 1 - y;
    const std::uint8_t* p =
        m_pixels.data() +
        (static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) *
            static_cast<size_t>(m_channels);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Goes step by step, and the first step that fails leaves its message in m_error and returns
// before m_loaded is set. Callers therefore ask IsLoaded before they use the look for anything but
// Where and Error.
SceneLook::SceneLook(const LookOptions& options)
    : m_options(options), m_engine(std::make_unique<engine::FixedStepClock>(0.02)) {
    ui::FrontendOptions o;
    o.headless = true;
    o.width = options.width;
    o.height = options.height;
    o.dpi = options.dpi;
    o.safeArea = options.safeArea;
    o.assetsDir = options.assetsDir;
    o.language = options.language;
    m_frontend = ui::Frontend::Create(m_engine, o, m_error);
    if (!m_frontend)
        return;
    // The overrides go in and are validated before the scene file is read, so a bad one is told as
    // such and not as a failed load.
    Scene().SetOverrides(options.overrides);
    if (auto valid = Scene().ValidateOverrides(); !valid.ok) {
        m_error = valid.error;
        return;
    }
    auto loaded = Scene().LoadFromFile(options.assetsDir + "/scene.json");
    if (!loaded.ok) {
        m_error = loaded.error;
        return;
    }
    // Asked once the scene has loaded: an asset error makes the look unusable too, since
    // measurements would be taken of a scene that isn't complete.
    if (auto asset = m_frontend->AssetError()) {
        m_error = *asset;
        return;
    }
    m_loaded = true;
}

// Takes things down in the reverse of how they came up: ad views, scene, frontend. The
// translations are static and belong to no look, so they are cleared by hand and don't carry over
// into the next one. Looks should therefore live one after another, as clearing reaches whichever
// is alive.
SceneLook::~SceneLook() {
    m_banner.reset();
    m_ad.reset();
    Scene().Clear();
    m_frontend.reset();
    localization::Localization::Clear();
}

std::string SceneLook::Where() const {
    return std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + " " +
           m_options.language;
}

const ui::UiFrame& SceneLook::Frame() {
    return m_frontend->Ui().Frame();
}

void SceneLook::RunLayout() {
    m_frontend->Ui().RunLayout();
}

engine::GameObject* SceneLook::Ref(const std::string& path) {
    std::string error;
    return engine::ResolveScriptPath(Scene(), path, error);
}

// Hides every group in kScreenGroups before it shows the named ones, so the result doesn't depend
// on what was up before. False if any group is absent or has no ScreenGroup, even one that wasn't
// asked for; those before it in the list are hidden by then. The fields must be names from
// kScreenGroups, because the first loop is what makes sure that they exist.
bool SceneLook::Show(std::span<const char* const> fields) {
    for (const char* field : kScreenGroups) {
        engine::GameObject* screen = Screen(field);
        if (!screen || !screen->GetComponent<ui::ScreenGroup>())
            return false;
        SetShown(*screen, false);
    }
    for (const char* field : fields) {
        engine::GameObject& screen = *Screen(field);
        SetShown(screen, true);
        // Puts the screen on its anchor wherever the scene file has it; one laid out off to the
        // side would otherwise be shown outside the view.
        screen.Rect().anchoredPosition = {0, 0};
    }
    return true;
}

// Hides by alpha and input alone and leaves the object active, so components of hidden screens
// still pass IsActiveAndEnabled. Code that wants just the visible ones has to look at the
// effective alpha as well. The screen must have a ScreenGroup, which Show has checked.
void SceneLook::SetShown(engine::GameObject& screen, bool shown) {
    auto* group = screen.GetComponent<ui::ScreenGroup>();
    group->SetAlpha(shown ? 1 : 0);
    group->SetBlocksInput(shown);
    // The loading and saving popups are raised above everything while they show.
    auto* canvas = screen.GetComponent<ui::Canvas>();
    // -1 and 9 are the two orders this switches between, so a popup matches again on the next
    // call, and a canvas with any other order keeps it.
    if (canvas && (canvas->SortingOrder() == -1 || canvas->SortingOrder() == 9))
        canvas->SetSortingOrder(shown ? 9 : -1);
}

// Position 1 is the top and 0 the end. The layout runs first so that the views are moved with
// their content measured, and again so that what is read afterwards has the new position in it.
void SceneLook::ScrollShown(float position) {
    RunLayout();
    for (engine::Component* c : Scene().AllComponents()) {
        auto* view = dynamic_cast<ui::ScrollView*>(c);
        // Screens hidden by SetShown are still active, so it takes the alpha test to pass over
        // their views.
        if (view && view->IsActiveAndEnabled() &&
            ui::UiFrameBuilder::EffectiveAlpha(view->GetGameObject()) > 0)
            view->SetVerticalNormalizedPosition(position);
    }
    RunLayout();
}

namespace {
constexpr const char* kNativeAdRoot = "Canvas/Safe/MainMenu/NativeAd/Root";
}

// Fills the menu's native ad with sample content, so that it takes up room and can be measured.
// Without the slot in the scene it does nothing, and a child or component that isn't there is
// passed over in the same way.
void SceneLook::FillNativeAd() {
    engine::GameObject* root = Scene().Find(kNativeAdRoot);
    if (!root)
        return;
    root->SetActive(true);
    auto text = [&](const char* child, const char* value) {
        if (engine::GameObject* o = root->FindChild(child))
            if (auto* label = o->GetComponent<ui::TextMeshLabel>())
                label->SetText(value);
    };
    text("Headline", "Block Builder Deluxe");
    text("Store", "Sample Store");
    text("Body",
         "Build castles, farms and whole towns with friends. A sample ad, shown by the "
         "simulated ad network.");
    text("ButtonText", "Install");
    auto picture = [&](const char* child, const char* file) {
        if (engine::GameObject* o = root->FindChild(child))
            if (auto* image = o->GetComponent<ui::RawImage>())
                image->SetTexture(ui::Resources::Texture(file));
    };
    picture("Icon", "ads/sample-icon.png");
    picture("BigImage", "ads/sample-image.png");
}

// The banner stays until HideAds or the destructor resets the pointer. On a second call the new
// view is made before the old one is destroyed.
void SceneLook::ShowBanner() {
    m_banner = std::make_unique<simads::TestBannerView>("Test banner: AdMob");
}

// The callback is empty and the status is set once to a fixed text, so nothing here counts down or
// takes the ad away; HideAds does that.
void SceneLook::ShowTestAd() {
    m_ad = std::make_unique<simads::TestAdView>("Test ad", "AdMob interstitial unit-i", [] {});
    m_ad->SetStatus("Closes in 3 s");
}

// Undoes ShowBanner, ShowTestAd and FillNativeAd, and does no harm when none of them ran. The
// states of EveryScreen don't clear up after themselves, so whoever walks through them calls this
// before each one.
void SceneLook::HideAds() {
    m_banner.reset();
    m_ad.reset();
    if (engine::GameObject* root = Scene().Find(kNativeAdRoot))
        root->SetActive(false);
}

// Captures the frame with the alpha of every text at 0, which leaves what lies behind them. Each
// text's alpha is noted first, since it needn't have been 1.
std::optional<Picture> SceneLook::DrawBehindTexts(std::string& error) {
    std::vector<std::pair<ui::TextBase*, float>> hidden;
    for (engine::Component* c : Scene().AllComponents()) {
        if (auto* text = dynamic_cast<ui::TextBase*>(c)) {
            hidden.emplace_back(text, text->GetAlpha());
            text->SetAlpha(0);
        }
    }
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    const bool drawn = m_frontend->Ui().Capture(rgb, width, height, error);
    // Put back before the capture's result is looked at, so that a failed drawing doesn't leave
    // the scene without its texts.
    for (auto& [text, alpha] : hidden)
        text->SetAlpha(alpha);
    if (!drawn)
        return std::nullopt;
    return Picture::FromRgb(width, height, std::move(rgb));
}

bool SceneLook::Screenshot(const std::string& path, std::string& error) {
    return m_frontend->Screenshot(path, error);
}

// Lists the states as a name and a function that brings a look into it. Nothing is shown until the
// caller runs that function, which is false when Show can't bring up the screens; the extra step,
// if there is one, then doesn't run.
std::vector<State> EveryScreen() {
    auto over = [](std::initializer_list<const char*> fields,
                   std::function<void(SceneLook&)> extra = {}) {
        // A copy, because the array behind an initializer_list is gone when this call ends and the
        // returned function runs later. The pointers in it are to string literals, which stay.
        std::vector<const char*> list(fields);
        return [list, extra](SceneLook& look) {
            if (!look.Show(list))
                return false;
            if (extra)
                extra(look);
            return true;
        };
    };
    auto result = [](SaveStatus status) {
        return [status](SceneLook& l) {
            // Screen needs no null check here: this step runs after Show has succeeded with the
            // same field.
            if (auto* popup = l.Screen("savingResult")->GetComponent<SaveResultPopup>())
                popup->SetSavingResultText(status);
        };
    };
    auto scrolledDown = [](SceneLook& l) { l.ScrollShown(0); };
    // The loading popup's caption with all its dots, as its animation ends a round.
    auto caption = [](const char* phrase) {
        return [phrase](SceneLook& l) {
            // Without a translation the phrase's own key is shown, so the label gets a text either
            // way.
            auto t = localization::Localization::GetTranslation(phrase);
            if (auto* label =
                    l.Screen("loadingScreen")->GetComponentInChildren<ui::TextMeshLabel>())
                label->SetText((t ? t->text : phrase) + std::string("..."));
        };
    };
    return {
        {"policy at start", over({"privacyPolicyScreen"})},
        {"policy scrolled down", over({"privacyPolicyScreen"}, scrolledDown)},
        {"main menu with the native ad and the banner", over({"mainMenuScreen"},
                                                             [](SceneLook& l) {
                                                                 l.FillNativeAd();
                                                                 l.ShowBanner();
                                                             })},
        {"description", over({"descriptionScreen"})},
        {"description scrolled down", over({"descriptionScreen"}, scrolledDown)},
        {"screenshots", over({"screenshotsScreen"})},
        {"screenshots scrolled down", over({"screenshotsScreen"}, scrolledDown)},
        {"manual", over({"helpScreen"})},
        {"manual scrolled down", over({"helpScreen"}, scrolledDown)},
        {"disclaimer over the manual", over({"helpScreen", "disclaimerScreen"})},
        {"policy over the manual", over({"helpScreen", "privacyPolicyScreen"},
                                        [](SceneLook& l) {
                                            for (const char* button :
                                                 {"@PrivacyPolicyScreen.okBtn",
                                                  "@PrivacyPolicyScreen.cancelBtn"})
                                                if (engine::GameObject* o = l.Ref(button))
                                                    o->SetActive(false);
                                        })},
        {"language", over({"mainMenuScreen", "languageSelectScreen"})},
        {"offer", over({"mainMenuScreen", "watchAdPopup"})},
        {"install the game", over({"mainMenuScreen", "installMinecraftPopup"})},
        {"loading", over({"mainMenuScreen", "loadingScreen"}, caption("loading"))},
        {"checking the connection",
         over({"mainMenuScreen", "loadingScreen"}, caption("checking_connection"))},
        {"saving", over({"mainMenuScreen", "savingScreen"})},
        {"saved", over({"mainMenuScreen", "savingResult"}, result(SaveStatus::Successful))},
        {"not saved", over({"mainMenuScreen", "savingResult"}, result(SaveStatus::Unsuccessful))},
        {"a test ad", over({"mainMenuScreen"}, [](SceneLook& l) { l.ShowTestAd(); })},
    };
}

namespace {

// What is drawn, bottom to top, with each item's rectangle on the screen.
struct Drawn {
    // Points into the frame, so a list of these must not outlive the frame it was made from.
    const ui::DrawItem* item;
    ui::Rect screen;  // pixels, clipped
};

// Joins the layers into one list in the frame's order, where a later item lies over an earlier
// one. Items that are fully transparent or have no vertices are left out, so they can't count as
// covering anything either.
std::vector<Drawn> DrawOrder(const ui::UiFrame& frame) {
    std::vector<Drawn> order;
    for (const ui::CanvasLayer& layer : frame) {
        for (const ui::DrawItem& item : layer.items) {
            if (item.groupAlpha * item.graphic->GetAlpha() <= 0 ||
                item.graphic->GetMesh().VertexCount() == 0)
                continue;
            // Clipped in the canvas's own units and then scaled to pixels: an x of 10 at scale 2
            // becomes 20.
            ui::Rect r = item.clipped ? item.rect.Intersect(item.clip) : item.rect;
            order.push_back({&item,
                             {r.x * item.scale, r.y * item.scale, r.width * item.scale,
                              r.height * item.scale}});
        }
    }
    return order;
}

// A glyph's box on the screen, cut to its clip, and its strongest alpha.
struct Glyph {
    ui::Rect box;
    int alpha = 0;
    ui::Color32 color;
};

// Reads the text's mesh four vertices at a time, one quad for each glyph, and takes the box around
// them in screen pixels. The colour is that of the quad's first vertex, so where the corners
// differ it stands for that one corner.
std::vector<Glyph> Glyphs(const ui::DrawItem& item, const ui::TextBase& text) {
    std::vector<Glyph> glyphs;
    const render::Mesh& mesh = text.GetMesh();
    for (int q = 0; q + 3 < mesh.VertexCount(); q += 4) {
        // The box starts inside out, so that the first vertex replaces all four bounds.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        int a = 0;
        for (int k = 0; k < 4; ++k) {
            const render::Vertex& v = mesh.GetVertex(q + k);
            // Vertices are relative to the item's pivot: with the pivot at 100, a vertex at -5 and
            // scale 2, the edge is at 190 pixels.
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
        // A glyph wholly outside the clip has its edges crossed by now, say x0 at 50 and x1 at 40,
        // and goes out here together with the transparent and empty ones.
        if (a == 0 || x1 <= x0 || y1 <= y0)
            continue;
        glyphs.push_back({{x0, y0, x1 - x0, y1 - y0}, a, mesh.GetVertex(q).color});
    }
    return glyphs;
}

// Whether a point of the item at `at` has something drawn later over it that is not a text (a
// popup's dim or panel): it is not on the background it would be measured against.
bool Covered(const std::vector<Drawn>& order, size_t at, ui::Vec2 p) {
    for (size_t later = at + 1; later < order.size(); ++later) {
        // An item counts by its whole clipped rectangle, however faint it is and whatever shape it
        // draws inside. Texts don't count, so that two overlapping texts are both still measured.
        if (!dynamic_cast<ui::TextBase*>(order[later].item->graphic) &&
            order[later].screen.Contains(p))
            return true;
    }
    return false;
}

}  // namespace

// For each visible text, lays its colour over every background pixel in its glyphs' boxes and
// keeps the lowest contrast. The boxes are sampled whole, without regard to the letters' shapes.
// `behind` has to be the same state at the same size drawn without texts, as from DrawBehindTexts,
// because pixels are looked up by the frame's coordinates. A text with no pixel to measure, for
// example one under a popup, gets no entry.
std::vector<TextContrast> MeasureTexts(const ui::UiFrame& frame, const Picture& behind) {
    std::vector<TextContrast> found;
    const std::vector<Drawn> order = DrawOrder(frame);
    for (size_t at = 0; at < order.size(); ++at) {
        const ui::DrawItem& item = *order[at].item;
        auto* text = dynamic_cast<ui::TextBase*>(item.graphic);
        const float alpha = item.groupAlpha * (text ? text->GetAlpha() : 0);
        if (!text || alpha <= 0)
            continue;
        // Above 21, the highest contrast there is, so a value still at 100 after the loops means
        // that no pixel was measured.
        float worst = 100;
        ui::Color32 worstColor;
        for (const Glyph& g : Glyphs(item, *text)) {
            // Whole pixels inside the glyph's box, on the screen.
            const int px0 = std::max(0, static_cast<int>(std::ceil(g.box.x)));
            const int py0 = std::max(0, static_cast<int>(std::ceil(g.box.y)));
            const int px1 = std::min(behind.Width(), static_cast<int>(std::floor(g.box.XMax())));
            const int py1 = std::min(behind.Height(), static_cast<int>(std::floor(g.box.YMax())));
            // Covering is tested at the glyph's centre alone, so a half-covered glyph goes by
            // where its middle lies.
            if (px1 - px0 < 2 || py1 - py0 < 2 || Covered(order, at, g.box.Center()))
                continue;
            // The item's, the text's and the glyph's alpha together. At 0.5, white over black is
            // seen as mid grey, which brings the contrast from 21 down to about 5.3.
            const float ta = alpha * static_cast<float>(g.alpha) / 255.0f;
            const Rgb color{g.color.r / 255.0f, g.color.g / 255.0f, g.color.b / 255.0f};
            for (int y = py0; y < py1; ++y) {
                for (int x = px0; x < px1; ++x) {
                    const Rgb back = behind.At(x, y);
                    const Rgb shown{color.r * ta + back.r * (1 - ta),
                                    color.g * ta + back.g * (1 - ta),
                                    color.b * ta + back.b * (1 - ta)};
                    const float ratio = Contrast(shown, back);
                    if (ratio < worst) {
                        worst = ratio;
                        worstColor = g.color;
                    }
                }
            }
        }
        if (worst < 100)
            found.push_back({text->GetGameObject().Path(), text->GetText(), worst, worstColor});
    }
    return found;
}

// Works out a label's contrast on its button from the colours alone, which also reaches the
// highlighted and pressed states that no drawn frame is showing. It takes texts directly under a
// button whose target is an opaque image without a sprite: there the background is one flat
// colour, the image's times the tint.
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
                // The tint multiplies each channel: 0.8 with a tint of 0.5 gives 0.4. The clamp
                // holds the product within the range Luminance works on.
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

// Sets the luminance of each flat button beside the average of what is drawn around it. Buttons
// with a sprite, a see-through image or another transition are left out, as one colour doesn't
// describe them, and so are those that aren't interactable.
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
            // A button under a popup is out of reach and dimmed with the rest of the screen:
            // how it looks against the popup says nothing.
            const auto hit = ui::EventSystem::Raycast(frame, c);
            // The hit may also be something inside the button, such as its label. Any other object
            // there means that it lies over the button.
            if (!hit || (hit->object != &image->GetGameObject() &&
                         !hit->object->IsDescendantOf(image->GetGameObject())))
                continue;
            // One point 4 pixels out from the middle of each side. Points off the picture don't
            // enter the average: a button flush with the left edge is judged by the other three,
            // and one with no point left is skipped.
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

// First gathers each text's uncovered glyphs and a box around them all, then compares the texts
// two by two. A found overlap names the text drawn first, then the other, and holds the area where
// the first two glyphs met.
std::vector<TextOverlap> MeasureOverlaps(const ui::UiFrame& frame) {
    struct Seen {
        const ui::TextBase* text;
        std::vector<ui::Rect> glyphs;
        ui::Rect bounds;
    };
    std::vector<Seen> seen;
    const std::vector<Drawn> order = DrawOrder(frame);
    for (size_t at = 0; at < order.size(); ++at) {
        auto* text = dynamic_cast<ui::TextBase*>(order[at].item->graphic);
        if (!text || text->GetText().empty())
            continue;
        Seen s{text, {}, {}};
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Glyph& g : Glyphs(*order[at].item, *text)) {
            // Antialiased edges and the font's side bearings may touch: a pixel in from each
            // side is what must not meet.
            if (g.box.width < 3 || g.box.height < 3 || Covered(order, at, g.box.Center()))
                continue;
            // A glyph of 10 by 12 keeps its inner 8 by 10, so two neighbours have to overlap by
            // more than 2 pixels to meet. The least size of 3 accepted above leaves at least 1
            // pixel here.
            const ui::Rect inner{g.box.x + 1, g.box.y + 1, g.box.width - 2, g.box.height - 2};
            s.glyphs.push_back(inner);
            x0 = std::min(x0, inner.x);
            y0 = std::min(y0, inner.y);
            x1 = std::max(x1, inner.XMax());
            y1 = std::max(y1, inner.YMax());
        }
        if (s.glyphs.empty())
            continue;
        s.bounds = {x0, y0, x1 - x0, y1 - y0};
        seen.push_back(std::move(s));
    }
    std::vector<TextOverlap> found;
    for (size_t i = 0; i < seen.size(); ++i) {
        for (size_t j = i + 1; j < seen.size(); ++j) {
            // Spares the glyph by glyph comparison for texts that are apart. Bounds that meet
            // prove nothing yet, since a short last line leaves empty room inside them.
            const ui::Rect both = seen[i].bounds.Intersect(seen[j].bounds);
            if (both.width <= 0 || both.height <= 0)
                continue;
            // Ends both glyph loops at the first meeting, so that a pair gives one entry however
            // many of its letters collide.
            bool met = false;
            for (const ui::Rect& a : seen[i].glyphs) {
                for (const ui::Rect& b : seen[j].glyphs) {
                    const ui::Rect r = a.Intersect(b);
                    if (r.width > 0 && r.height > 0) {
                        found.push_back({seen[i].text->GetGameObject().Path(),
                                         seen[j].text->GetGameObject().Path(), r});
                        met = true;
                        break;
                    }
                }
                if (met)
                    break;
            }
        }
    }
    return found;
}

namespace {
// A line may end after a space, a line feed, a hyphen, a slash, an en dash or an em dash. After
// any other character BrokenWords takes the new line for a break inside a word.
bool BreaksAfter(char32_t c) {
    return c == U' ' || c == U'\n' || c == U'-' || c == U'/' || c == U'\u2013' || c == U'\u2014';
}
}  // namespace

// Compares each laid out character with the one before it and notes where the line changes without
// a character that allows it. Each result is a piece of the text with a bar at the break, such as
// "construct|ion".
std::vector<std::string> BrokenWords(ui::TextMeshLabel& label) {
    std::vector<std::string> broken;
    const auto& chars = label.Characters();
    for (size_t i = 1; i < chars.size(); ++i) {
        // A space at the start of the new line is also fine: the word before it ended whole.
        if (chars[i].line == chars[i - 1].line || BreaksAfter(chars[i - 1].codePoint) ||
            chars[i].codePoint == U' ')
            continue;
        std::u32string around;
        // Shows up to 12 characters before the break and 6 from it on. The test keeps the unsigned
        // subtraction from wrapping near the start: a break at 20 shows from 8, one at 3 from 0.
        for (size_t k = i >= 12 ? i - 12 : 0; k < std::min(chars.size(), i + 6); ++k) {
            if (k == i)
                around += U'|';
            around += chars[k].codePoint;
        }
        broken.push_back(ui::EncodeUtf8(around));
    }
    return broken;
}

// Counts how many characters of the text didn't make it into the layout. It applies to labels that
// truncate; for any other overflow mode the answer is 0 without counting.
size_t LeftOutCharacters(ui::TextMeshLabel& label) {
    if (label.GetVerticalOverflow() != ui::VerticalOverflow::Truncate)
        return 0;
    const size_t shown = label.Characters().size();
    // Decoded first, because the layout's list has one entry a character and the string has bytes:
    // a Cyrillic letter takes two in UTF-8.
    const size_t whole = ui::DecodeUtf8(label.GetParsedText()).size();
    // Both are unsigned, so the subtraction would wrap to a huge number if more were shown than
    // the text has.
    return shown < whole ? whole - shown : 0;
}

// Places the object afresh and scales it from canvas units to pixels, the unit that pictures,
// glyph boxes and the banner's height are compared in. The y is the object's lower edge.
ui::Rect OnScreen(const engine::GameObject& object) {
    ui::PlacedRect p = ui::Layout::Place(object);
    return {p.rect.x * p.scale, p.rect.y * p.scale, p.rect.width * p.scale,
            p.rect.height * p.scale};
}

namespace {

// A label's text on one line of the report: line breaks shown as spaces, long ones cut.
std::string Quote(const std::string& text, size_t at_most = 40) {
    // Cut by characters and not by bytes, so the end can't fall inside a UTF-8 sequence. With the
    // usual limit a text of 41 characters is shown as its first 40 and an ellipsis.
    std::u32string chars = ui::DecodeUtf8(text);
    std::replace(chars.begin(), chars.end(), U'\n', U' ');
    if (chars.size() <= at_most)
        return std::string("'").append(ui::EncodeUtf8(chars)).append("'");
    chars.resize(at_most);
    return std::string("'").append(ui::EncodeUtf8(chars)).append("…'");
}

std::string Hex(ui::Color32 c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

// Rounds for the message alone. The checks compare the full value, so a contrast of 4.497 is under
// 4.5 although it prints as 4.50.
std::string Ratio(float value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

}  // namespace

// Goes through every state, draws it without its texts and runs the three colour measurements on
// it. The set holds the wording without the place, so a fault that shows in several states is told
// once, with the first of them. A state that can't be shown or drawn becomes a problem itself, and
// the walk goes on.
std::vector<LayoutProblem> CheckReadable(SceneLook& look) {
    std::vector<LayoutProblem> problems;
    std::set<std::string> reported;
    auto report = [&](const std::string& where, const std::string& what) {
        if (reported.insert(what).second)
            problems.push_back({where, what});
    };
    for (const State& state : EveryScreen()) {
        look.HideAds();
        if (!state.show(look)) {
            problems.push_back(
                {look.Where(), std::string("the scene lacks a screen of '") + state.name + "'"});
            continue;
        }
        const std::string where = look.Where() + ", " + state.name;
        std::string error;
        auto behind = look.DrawBehindTexts(error);
        if (!behind) {
            problems.push_back({where, "the frame can't be drawn: " + error});
            continue;
        }
        for (const TextContrast& t : MeasureTexts(look.Frame(), *behind)) {
            if (t.worst < kMinContrast)
                report(where, t.label + " " + Quote(t.text) + ": its " + Hex(t.worstColor) +
                                  " text has contrast " + Ratio(t.worst) +
                                  ":1 against what lies behind it, under 4.5:1: make that colour "
                                  "or the background lighter or darker");
        }
        for (const TintedContrast& t : MeasureTints(look.Frame())) {
            if (t.ratio < kMinContrast)
                report(where, t.label + " has contrast " + Ratio(t.ratio) + ":1 on its " + t.state +
                                  " button, under 4.5:1: change the button's or the "
                                  "label's colour");
        }
        for (const ButtonSurround& b : MeasureButtons(look.Frame(), *behind)) {
            // An equal luminance is reported as well, since such a button doesn't stand out
            // either.
            if (b.buttonLuminance <= b.aroundLuminance)
                report(where, b.button +
                                  " is darker than what surrounds it and looks disabled: "
                                  "make the button's colour lighter");
        }
    }
    look.HideAds();
    return problems;
}

// Looks for cut texts and broken words in all active labels, those on hidden screens included,
// because hiding a screen leaves its objects active. That is why it needs no walk through
// EveryScreen.
std::vector<LayoutProblem> CheckWholeLabels(SceneLook& look) {
    std::vector<LayoutProblem> problems;
    std::set<std::string> reported;
    auto checkAll = [&](const std::string& state) {
        // Run again in each round, since the popup's text has changed in between and the lines
        // have to be broken anew.
        look.RunLayout();
        const std::string where = look.Where() + state;
        for (engine::Component* c : look.Scene().AllComponents()) {
            auto* label = dynamic_cast<ui::TextMeshLabel*>(c);
            if (!label || !label->IsActiveAndEnabled() || label->GetText().empty())
                continue;
            const std::string path = label->GetGameObject().Path();
            if (size_t left = LeftOutCharacters(*label); left > 0) {
                const std::string what =
                    path + " " + Quote(label->GetParsedText()) + " leaves out " +
                    std::to_string(left) + " of " +
                    std::to_string(ui::DecodeUtf8(label->GetParsedText()).size()) +
                    " characters: shorten the text";
                // The key has the round in it, so a label at fault in all three rounds comes up
                // three times here. CheckLayout then drops those with the same wording.
                if (reported.insert(where + what).second)
                    problems.push_back({where, what});
            }
            for (const std::string& at : BrokenWords(*label)) {
                const std::string what =
                    path + " breaks a line inside a word at '" + at +
                    "': shorten the word or the text, or add a hyphen where it may break";
                if (reported.insert(where + what).second)
                    problems.push_back({where, what});
            }
        }
    };
    checkAll("");
    // The popup's text depends on how the saving ended, so the labels are checked once more for
    // each outcome. The last outcome stays set afterwards.
    for (engine::Component* c : look.Scene().AllComponents()) {
        if (auto* result = dynamic_cast<SaveResultPopup*>(c)) {
            result->SetSavingResultText(SaveStatus::Successful);
            checkAll(", install succeeded");
            result->SetSavingResultText(SaveStatus::Unsuccessful);
            checkAll(", install failed");
        }
    }
    return problems;
}

// Measures every state for texts lying over each other. The layout is run after the state is set
// up, as showing a screen or setting a text doesn't run it here.
std::vector<LayoutProblem> CheckOverlaps(SceneLook& look) {
    std::vector<LayoutProblem> problems;
    std::set<std::pair<std::string, std::string>> reported;
    for (const State& state : EveryScreen()) {
        look.HideAds();
        if (!state.show(look))
            continue;  // CheckReadable names it
        look.RunLayout();
        for (const TextOverlap& o : MeasureOverlaps(look.Frame())) {
            // The pair is in drawing order, the lower text first. One already reported in an
            // earlier state is passed over.
            if (!reported.insert({o.first, o.second}).second)
                continue;
            problems.push_back(
                {look.Where() + ", " + state.name,
                 o.first + " and " + o.second + " lie over each other: shorten one of the texts"});
        }
    }
    look.HideAds();
    return problems;
}

// Checks two things with the banner up: that the native ad keeps clear of the menu's buttons, and
// that each content screen, scrolled to its end, stops above the banner. Heights count from the
// bottom of the screen, so a smaller y is lower down.
std::vector<LayoutProblem> CheckAboveBanner(SceneLook& look) {
    std::vector<LayoutProblem> problems;
    const std::string where = look.Where();
    // Has to come before the two calls below, as it would take down what they put up.
    look.HideAds();
    look.ShowBanner();
    look.FillNativeAd();
    // The native ad keeps to its own place, off the menu's buttons.
    if (engine::GameObject* menu = look.Screen("mainMenuScreen");
        menu && look.Show({"mainMenuScreen"})) {
        look.RunLayout();
        if (engine::GameObject* root = look.Scene().Find(kNativeAdRoot)) {
            const ui::Rect ad = OnScreen(*root);
            for (engine::Component* c : look.Scene().AllComponents()) {
                auto* button = dynamic_cast<ui::Button*>(c);
                // Just the buttons directly under the menu are compared; those deeper in the tree,
                // the ad's own among them, are passed over.
                if (!button || button->GetGameObject().Parent() != menu)
                    continue;
                const ui::Rect r = OnScreen(button->GetGameObject()).Intersect(ad);
                if (r.width > 0 && r.height > 0)
                    problems.push_back(
                        {where + ", main menu", "the native ad lies over " +
                                                    button->GetGameObject().Path() +
                                                    ": the menu's buttons need more room"});
            }
        }
    }
    for (const char* field : kContentScreens) {
        if (!look.Show({field}))
            continue;
        look.ScrollShown(0);
        const float bannerTop = ui::BottomBar::CoveredHeight();
        engine::GameObject& screen = *look.Screen(field);
        for (engine::Component* c : look.Scene().AllComponents()) {
            engine::GameObject& o = c->GetGameObject();
            // True when the path starts with the screen's. The slash matters: without it a screen
            // "Help" would also claim the objects of "HelpExtra".
            const bool inScreen = o.Path().rfind(screen.Path() + "/", 0) == 0;
            if (!inScreen || !c->IsActiveAndEnabled())
                continue;
            // The lowest edge in pixels. For a scroll view it is the lower of the content's and
            // the viewport's edge, so either one under the banner is enough to report it.
            float bottom = 0;
            // A backdrop over the whole screen (a tap anywhere closes) lies under everything.
            if (dynamic_cast<ui::Button*>(c) && !o.GetComponent<ui::FillScreen>()) {
                bottom = OnScreen(o).y;
            } else if (auto* view = dynamic_cast<ui::ScrollView*>(c)) {
                // Its end, scrolled into view, and the view itself.
                bottom = std::min(OnScreen(*view->Content()).y, OnScreen(*view->Viewport()).y);
            } else {
                continue;
            }
            // Half a pixel of slack: with the banner up to 150, an edge at 149.6 passes and one at
            // 149.4 is reported.
            if (bottom < bannerTop - 0.5f)
                problems.push_back({where + ", " + field + " scrolled down",
                                    o.Path() + " reaches down under the ad banner (" +
                                        std::to_string(static_cast<int>(bottom)) +
                                        " px, the "
                                        "banner up to " +
                                        std::to_string(static_cast<int>(bannerTop)) +
                                        " px): give it a BottomBarInset"});
        }
    }
    look.HideAds();
    return problems;
}

// Asks for each localized component's phrase in every language the texts have, and then for the
// languages the app expects. It reads the texts and not the layout, so one run covers all sizes,
// and the place of a problem is the language.
std::vector<LayoutProblem> CheckPhrases(engine::Scene& scene) {
    std::vector<LayoutProblem> problems;
    for (engine::Component* c : scene.AllComponents()) {
        auto* localized = dynamic_cast<localization::LocalizedBehaviour*>(c);
        if (!localized)
            continue;
        for (const std::string& language : localization::Localization::Languages()) {
            auto translation =
                localization::Localization::GetTranslation(localized->Phrase(), language);
            // An empty text counts as none, since the label would come out blank.
            if (!translation || translation->text.empty())
                problems.push_back({language, localized->GetGameObject().Path() + " shows '" +
                                                  localized->Phrase() + "', which has no " +
                                                  language + " text: add it to the texts"});
        }
    }
    // The other direction: the loop above goes by the languages found in the texts, so it can't
    // notice one that is absent altogether.
    for (const char* language : kLanguages) {
        if (!localization::Localization::HasLanguage(language))
            problems.push_back({language, std::string("the texts have no ") + language +
                                              " column: add one with every phrase in it"});
    }
    return problems;
}

// Compares pictures with the place they are drawn in, for shape and for sharpness. It takes those
// directly under the main menu and directly in the content of the screenshots' scroll view; they
// needn't be visible, as hidden screens stay active.
std::vector<LayoutProblem> CheckPictures(SceneLook& look) {
    std::vector<LayoutProblem> problems;
    std::vector<std::pair<ui::Image*, const char*>> pictures;
    engine::GameObject* menu = look.Screen("mainMenuScreen");
    engine::GameObject* shots = look.Screen("screenshotsScreen");
    for (engine::Component* c : look.Scene().AllComponents()) {
        auto* image = dynamic_cast<ui::Image*>(c);
        if (!image || !image->IsActiveAndEnabled() || !image->GetSprite().IsValid())
            continue;
        engine::GameObject& o = image->GetGameObject();
        if (menu && o.Parent() == menu) {
            pictures.emplace_back(image, "main menu");
        } else if (shots) {
            auto* view = shots->GetComponentInChildren<ui::ScrollView>();
            if (view && view->Content() && o.Parent() == view->Content())
                pictures.emplace_back(image, "screenshots");
        }
    }
    // OnScreen is read below, so the layout has to be up to date by now.
    look.RunLayout();
    for (auto [image, screen] : pictures) {
        const ui::Sprite& sprite = image->GetSprite();
        const float w = sprite.rect.width, h = sprite.rect.height;
        const ui::Rect drawn = OnScreen(image->GetGameObject());
        if (w <= 0 || h <= 0 || drawn.width <= 0 || drawn.height <= 0)
            continue;
        const std::string where = look.Where() + ", " + screen;
        const std::string name = image->GetGameObject().Path() + " (" + sprite.name + ", " +
                                 std::to_string(static_cast<int>(w)) + "x" +
                                 std::to_string(static_cast<int>(h)) + ")";
        // The picture's shape over its place's, 1 when they agree. A 1600x900 picture in an
        // 800x600 place gives 1.78 / 1.33, about 1.33; up to 0.02 off 1 is let through.
        const float shape = (w / h) / (drawn.width / drawn.height);
        // The scale of a picture fitted whole into its place, set by the tighter side: 400x300 in
        // a place of 800x900 is min(2, 3) = 2.
        float shown = std::min(drawn.width / w, drawn.height / h);
        if (std::fabs(shape - 1) > 0.02f) {
            char slot[32];
            std::snprintf(slot, sizeof slot, "%.2f:1",
                          static_cast<double>(drawn.width / drawn.height));
            if (image->PreserveAspect() && std::string_view(screen) == "main menu") {
                // The cover's place changes shape with the screen; fitted is how it is meant.
            } else if (image->PreserveAspect()) {
                problems.push_back({where,
                                    name + " is fitted inside its " + slot +
                                        " place with bars beside it: give it that shape to fill it",
                                    true});
            } else {
                problems.push_back({where, name + " is drawn squeezed into a " + slot +
                                               " place: give it that shape"});
                // A squeezed picture fills both sides, so the side stretched most decides: 400x300
                // in 800x900 is now 3, which is told as 300% and asks for 1200x900 pixels.
                shown = std::max(drawn.width / w, drawn.height / h);
            }
        }
        if (shown > 1.5f)
            problems.push_back(
                {where,
                 name + " is drawn " + std::to_string(static_cast<int>(shown * 100)) +
                     "% of its size and looks blurred: give it at least " +
                     std::to_string(static_cast<int>(std::ceil(w * shown))) + "x" +
                     std::to_string(static_cast<int>(std::ceil(h * shown))) + " pixels",
                 true});
    }
    return problems;
}

// Runs all the checks for every pair of size and language, each on a look of its own, so what the
// checks change in one scene doesn't reach the next pair.
std::vector<LayoutProblem> CheckLayout(const LayoutCheckOptions& options) {
    std::vector<LayoutProblem> problems;
    // A fault seen alike at several sizes or in both languages is told once.
    std::set<std::string> told;
    auto add = [&](std::vector<LayoutProblem> more) {
        for (LayoutProblem& p : more) {
            // The place isn't part of the key, so the first size and language that show a fault
            // are the ones named. A message whose numbers change with the size counts as another
            // fault.
            if (told.insert(p.what).second)
                problems.push_back(std::move(p));
        }
    };
    bool phrasesChecked = false;
    for (const ScreenSize& size : options.sizes) {
        for (const std::string& language : options.languages) {
            LookOptions o;
            o.assetsDir = options.assetsDir;
            o.width = size.width;
            o.height = size.height;
            o.language = language;
            o.overrides = options.overrides;
            SceneLook look(o);
            // Ends the whole run and not just this pair; what was found before is still returned.
            if (!look.IsLoaded()) {
                problems.push_back({look.Where(), "the scene can't be laid out: " + look.Error()});
                return problems;
            }
            // The phrases are the same for each pair, but they can't be read before a scene has
            // loaded, so the first look does it.
            if (!phrasesChecked) {
                add(CheckPhrases(look.Scene()));
                phrasesChecked = true;
            }
            // Comes before the checks that call Show, so it sees the scene as loaded. From
            // CheckOverlaps on, the screens are switched and are not put back.
            add(CheckWholeLabels(look));
            add(CheckOverlaps(look));
            add(CheckAboveBanner(look));
            add(CheckReadable(look));
            add(CheckPictures(look));
        }
    }
    return problems;
}

}  // namespace look

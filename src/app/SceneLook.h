#pragma once

// The app's scene as a person sees it: loaded from an asset folder onto a headless screen, laid
// out and drawn with the real font and pictures, but not started, so nothing runs but layout and
// drawing and the caller decides which screens show. The layout checks of `publish check` and
// the suite's look tests measure it alike.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UiFrame.h"

namespace simads {
class TestAdView;
class TestBannerView;
}  // namespace simads

namespace ui {
class TextMeshLabel;
}

namespace look {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// WCAG's relative luminance and contrast ratio; text needs 4.5:1 against what lies behind it.
float Luminance(Rgb c);
float Contrast(Rgb a, Rgb b);
inline constexpr float kMinContrast = 4.5f;

// A drawn frame's pixels.
class Picture {
public:
    static std::optional<Picture> Load(const std::string& path, std::string& error);
    // From 8-bit RGB rows, top row first; nothing when the size doesn't match.
    static std::optional<Picture> FromRgb(int width, int height, std::vector<std::uint8_t> rgb);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // x, y in screen pixels with y up, as the UI counts them.
    Rgb At(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    int m_channels = 4;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};
// A phone, a tall phone and a tablet.
inline constexpr std::array<ScreenSize, 3> kCheckedSizes = {
    ScreenSize{540, 960}, ScreenSize{1080, 2400}, ScreenSize{1536, 2048}};
inline constexpr std::array<const char*, 2> kLanguages = {"English", "Russian"};

// The window manager's twelve screen groups by field name: the content screens, then the
// overlays that go over them.
inline constexpr std::array<const char*, 12> kScreenGroups = {
    "privacyPolicyScreen",   "mainMenuScreen", "helpScreen",        "languageSelectScreen",
    "disclaimerScreen",      "watchAdPopup",   "descriptionScreen", "screenshotsScreen",
    "installMinecraftPopup", "loadingScreen",  "savingScreen",      "savingResult"};
inline constexpr std::span<const char* const> kContentScreens(kScreenGroups.data(), 9);
inline constexpr std::span<const char* const> kOverlayScreens(kScreenGroups.data() + 9, 3);

struct LookOptions {
    std::string assetsDir;
    int width = 540;
    int height = 960;
    float dpi = 240;
    std::string language = "English";
    std::optional<ui::Rect> safeArea;
    // Field overrides applied as the scene loads, as the command line's --set does.
    std::vector<engine::FieldOverride> overrides;
};

class SceneLook {
public:
    explicit SceneLook(const LookOptions& options);
    ~SceneLook();
    SceneLook(const SceneLook&) = delete;
    SceneLook& operator=(const SceneLook&) = delete;

    // False, with Error() saying why, when the front end or the scene did not load.
    bool IsLoaded() const { return m_loaded; }
    const std::string& Error() const { return m_error; }
    const LookOptions& Options() const { return m_options; }
    // "540x960 Russian"
    std::string Where() const;

    engine::Scene& Scene() { return m_engine.GetScene(); }
    ui::Frontend& Front() { return *m_frontend; }
    const ui::UiFrame& Frame();
    void RunLayout();

    // An object by script path (`@WindowsManager.helpScreen`, `Canvas/Safe/MainMenu`); null when
    // there is none.
    engine::GameObject* Ref(const std::string& path);
    engine::GameObject* Screen(const std::string& field) { return Ref("@WindowsManager." + field); }

    // Shows exactly these screens, each at its resting place, as the window manager leaves them;
    // false when the scene lacks one of them.
    bool Show(std::span<const char* const> fields);
    bool Show(std::initializer_list<const char*> fields) {
        return Show(std::span<const char* const>(fields.begin(), fields.size()));
    }
    static void SetShown(engine::GameObject& screen, bool shown);
    // Every scroll view of the shown screens at its top (1) or bottom (0).
    void ScrollShown(float position);

    // What the native panel shows once a sample ad has arrived; HideAds takes it and the banner
    // and a full-screen ad away.
    void FillNativeAd();
    void ShowBanner();
    void ShowTestAd();
    void HideAds();

    // The frame drawn without any text: what lies behind the texts.
    std::optional<Picture> DrawBehindTexts(std::string& error);
    bool Screenshot(const std::string& path, std::string& error);

private:
    LookOptions m_options;
    engine::Engine m_engine;
    std::unique_ptr<ui::Frontend> m_frontend;
    std::unique_ptr<simads::TestBannerView> m_banner;
    std::unique_ptr<simads::TestAdView> m_ad;
    std::string m_error;
    bool m_loaded = false;
};

// A state of the scene a person can come to: which screens show, scrolled where, with what.
struct State {
    const char* name;
    std::function<bool(SceneLook&)> show;  // false when the scene lacks a part of it
};
// Every screen and popup, scrolled to its top and its bottom, with and without the ads.
std::vector<State> EveryScreen();

// The lowest contrast of a drawn text's glyphs against the pixels behind them.
struct TextContrast {
    std::string label;
    std::string text;
    float worst;
    ui::Color32 worstColor;  // of the glyphs that have it: a link's or a tag's colour shows here
};
std::vector<TextContrast> MeasureTexts(const ui::UiFrame& frame, const Picture& behind);

// A button's label against its own plain, opaque background under each state's tint.
struct TintedContrast {
    std::string label;
    const char* state;
    float ratio;
};
std::vector<TintedContrast> MeasureTints(const ui::UiFrame& frame);

// An enabled button must not look sunk into what surrounds it: it is lighter than the pixels
// just outside it.
struct ButtonSurround {
    std::string button;
    float buttonLuminance;
    float aroundLuminance;
};
std::vector<ButtonSurround> MeasureButtons(const ui::UiFrame& frame, const Picture& behind);

// Two texts whose glyphs, both seen, lie over each other.
struct TextOverlap {
    std::string first;
    std::string second;
    ui::Rect where;  // screen pixels
};
std::vector<TextOverlap> MeasureOverlaps(const ui::UiFrame& frame);

// Where a label's lines break inside a word: "Конфиденциальност|ь".
std::vector<std::string> BrokenWords(ui::TextMeshLabel& label);
// Characters a label with truncating overflow leaves out: whole minus shown, 0 when it fits.
size_t LeftOutCharacters(ui::TextMeshLabel& label);

// Screen pixels of an object's rectangle.
ui::Rect OnScreen(const engine::GameObject& object);

// One fault the layout checks found: where (size, language, screen, object) and what to do. A
// warning is a fault the publisher may mean (a picture fitted with bars).
struct LayoutProblem {
    std::string where;
    std::string what;
    bool warning = false;
};

// Each check on its own, for the scene laid out at `look`'s size and language.
std::vector<LayoutProblem> CheckReadable(SceneLook& look);      // contrast of every screen
std::vector<LayoutProblem> CheckWholeLabels(SceneLook& look);   // cut off, broken in a word
std::vector<LayoutProblem> CheckOverlaps(SceneLook& look);      // texts over texts
std::vector<LayoutProblem> CheckAboveBanner(SceneLook& look);   // content under the banner
std::vector<LayoutProblem> CheckPhrases(engine::Scene& scene);  // every phrase in each language
// The cover and the screenshots: drawn in their own shape, and not much larger than they are.
std::vector<LayoutProblem> CheckPictures(SceneLook& look);

struct LayoutCheckOptions {
    std::string assetsDir;
    std::vector<ScreenSize> sizes{kCheckedSizes.begin(), kCheckedSizes.end()};
    std::vector<std::string> languages{kLanguages.begin(), kLanguages.end()};
    std::vector<engine::FieldOverride> overrides;
};
// Every check at every size in every language; a scene that doesn't load is one problem.
std::vector<LayoutProblem> CheckLayout(const LayoutCheckOptions& options);

}  // namespace look

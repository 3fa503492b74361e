/*
 * Puts simulated ads on screen by describing them as JSON and letting the scene loader make the
 * objects. A constructor composes the description with Rect and Label, Build loads it and finds
 * the new root by name, and the view keeps only a handle to that root. Later calls go through the
 * handle, so a view whose objects were never made, or went away with the scene, does nothing and
 * reports an empty path.
 */
#include "backends/ads/TestAdViews.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutControllers.h"
#include "platform/ui/TextMeshLabel.h"

namespace simads {

namespace {

using nlohmann::json;

// Above every screen of the app, and the full-screen ad above the banner.
constexpr int kAdOrder = 32000;
constexpr int kBannerOrder = 31000;
constexpr float kBannerHeightDp = 50;

// Numbers the roots of both kinds of view and is never reset, since Build finds a root by its
// name: an ad and then a banner become SimulatedAd1 and SimulatedBanner2.
int s_views = 0;

json Rect(std::initializer_list<float> anchorMin, std::initializer_list<float> anchorMax,
          std::initializer_list<float> position, std::initializer_list<float> size,
          std::initializer_list<float> pivot = {0.5f, 0.5f}) {
    return {{"anchorMin", anchorMin},
            {"anchorMax", anchorMax},
            {"anchoredPosition", position},
            {"sizeDelta", size},
            {"pivot", pivot}};
}

// One component, not an object. It is no tap target, so the "X" covering the close button leaves
// the tap to the button.
json Label(const std::string& text, int size, const char* style = "normal") {
    return {{"type", "TextMeshLabel"},
            {"text", text},
            {"fontSize", size},
            {"fontStyle", style},
            {"alignment", "middleCenter"},
            {"color", {1, 1, 1, 1}},
            {"raycastTarget", false}};
}

// Returns the new root, or null when there is no engine or the load fails. `object` must carry a
// string "name" that is unique in the scene.
engine::GameObject* Build(const json& object) {
    if (!engine::Engine::HasCurrent())
        return nullptr;
    engine::Scene& scene = engine::Engine::Current().GetScene();
    json document = {{"objects", json::array({object})}};
    auto loaded = scene.LoadFromText(document.dump(), "simulated ad view");
    if (!loaded.ok) {
        engine::Log::Warning("A simulated ad can't be shown: " + loaded.error);
        return nullptr;
    }
    return scene.Find(object["name"].get<std::string>());
}

void DestroyRoot(engine::Handle<engine::GameObject>& root) {
    // Get gives null once the scene has destroyed the object itself, so nothing is destroyed
    // twice.
    if (engine::GameObject* object = root.Get(); object && engine::Engine::HasCurrent())
        engine::Engine::Current().GetScene().Destroy(*object);
    root.Reset();
}

}  // namespace

TestAdView::TestAdView(const std::string& title, const std::string& detail,
                       std::function<void()> onClose) {
    std::string name = "SimulatedAd" + std::to_string(++s_views);
    json full = Rect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    // A braced list becomes a JSON object when each of its elements is a pair that starts with a
    // string, and an array otherwise; hence the extra braces around a lone component. The texts
    // are placed from the middle of the screen: the title, centred at 160 and 120 high, spans 100
    // to 220, the detail 0 to 80 and the status -120 to -40, so they don't overlap.
    json object = {
        {"name", name},
        {"components",
         {{{"type", "Canvas"}, {"sortingOrder", kAdOrder}, {"referenceResolution", {1080, 1920}}}}},
        {"children",
         {{{"name", "Backdrop"},
           {"rect", full},
           // Opaque, and takes every tap that isn't on the close button, as a real ad does.
           {"components", {{{"type", "Image"}, {"color", {0.06, 0.07, 0.1, 1}}}}}},
          {{"name", "Title"},
           {"rect", Rect({0, 0.5}, {1, 0.5}, {0, 160}, {-80, 120})},
           {"components", {Label(title, 72, "bold")}}},
          {{"name", "Detail"},
           {"rect", Rect({0, 0.5}, {1, 0.5}, {0, 40}, {-80, 80})},
           {"components", {Label(detail, 36)}}},
          {{"name", "Status"},
           {"rect", Rect({0, 0.5}, {1, 0.5}, {0, -80}, {-80, 80})},
           {"components", {Label("", 44)}}},
          {{"name", "Close"},
           {"rect", Rect({1, 1}, {1, 1}, {-40, -40}, {120, 120}, {1, 1})},
           {"components",
            {{{"type", "Image"}, {"color", {0.72, 0.14, 0.14, 1}}},
             {{"type", "Button"}},
             // The back key closes an ad, as on a phone, and not the screen beneath it.
             {{"type", "BackButton"}}}},
           {"children",
            {{{"name", "Label"}, {"rect", full}, {"components", {Label("X", 64, "bold")}}}}}}}}};
    engine::GameObject* root = Build(object);
    if (!root)
        return;
    m_root = root;
    // FindChild's result is used unchecked because the description above made the child; a rename
    // there must be made here and in SetStatus too.
    if (auto* button = root->FindChild("Close")->GetComponent<ui::Button>())
        button->AddListener(std::move(onClose));
}

TestAdView::~TestAdView() {
    DestroyRoot(m_root);
}

void TestAdView::SetStatus(const std::string& text) {
    if (engine::GameObject* root = m_root.Get()) {
        if (auto* label = root->FindChild("Status")->GetComponent<ui::TextMeshLabel>())
            label->SetText(text);
    }
}

std::string TestAdView::Path() const {
    return m_root ? m_root->Path() : std::string();
}

TestBannerView::TestBannerView(const std::string& text) {
    // This canvas has no reference resolution, so the font size is in pixels as well: 0.3 of the
    // bar's height, which for 150 pixels is 45. It is worked out once, here.
    json object = {{"name", "SimulatedBanner" + std::to_string(++s_views)},
                   // In screen pixels: a standard banner is 50 dp high whatever the screen's width.
                   {"components", {{{"type", "Canvas"}, {"sortingOrder", kBannerOrder}}}},
                   {"children",
                    {{{"name", "Bar"},
                      {"rect", Rect({0, 0}, {1, 0}, {0, 0}, {0, 0}, {0.5, 0})},
                      // Inside the safe area, above the system's navigation bar; the app's content
                      // keeps out from under it.
                      {"components",
                       {{{"type", "Image"}, {"color", {0.15, 0.15, 0.18, 1}}},
                        {{"type", "SafeAreaBottomBand"}, {"heightDp", kBannerHeightDp}},
                        {{"type", "BottomBar"}}}},
                      {"children",
                       {{{"name", "Label"},
                         {"rect", Rect({0, 0}, {1, 1}, {0, 0}, {0, 0})},
                         {"components",
                          {Label(text, int(ui::SafeAreaBottomBand::HeightPixels(kBannerHeightDp) *
                                           0.3f))}}}}}}}}};
    if (engine::GameObject* root = Build(object))
        m_root = root;
}

TestBannerView::~TestBannerView() {
    DestroyRoot(m_root);
}

std::string TestBannerView::BarPath() const {
    return m_root ? m_root->Path() + "/Bar" : std::string();
}

}  // namespace simads

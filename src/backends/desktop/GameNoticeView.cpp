#include "backends/desktop/GameNoticeView.h"

#include <nlohmann/json.hpp>

#include "backends/desktop/GameStandIn.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/ui/Text.h"

namespace desktop {

namespace {

using nlohmann::json;

// Above the app's screens and the test banner, below a full-screen test ad.
constexpr int kNoticeOrder = 31500;

engine::Handle<engine::GameObject> s_shown;
int s_count = 0;

// A label across its parent's width at `top` pixels from the parent's top edge.
json Line(const char* name, const std::string& text, float top, float height, int size,
          const char* style, std::initializer_list<float> color) {
    return {{"name", name},
            {"rect",
             {{"anchorMin", {0, 1}},
              {"anchorMax", {1, 1}},
              {"pivot", {0.5, 1}},
              {"anchoredPosition", {0, -top}},
              {"sizeDelta", {-96, height}}}},
            {"components",
             {{{"type", "Text"},
               {"text", text},
               {"richText", false},
               {"fontSize", size},
               {"fontStyle", style},
               {"alignment", "middleLeft"},
               {"color", color},
               {"raycastTarget", false}}}}};
}

engine::Task HideAfter(engine::Handle<engine::GameObject> root, float seconds) {
    co_await engine::Seconds{seconds};
    if (engine::GameObject* object = root.Get())
        object->GetScene().Destroy(*object);
}

void Hide() {
    if (engine::GameObject* object = s_shown.Get(); object && engine::Engine::HasCurrent())
        engine::Engine::Current().GetScene().Destroy(*object);
    s_shown.Reset();
}

}  // namespace

void GameNoticeView::Show(const GameNotice& notice) {
    if (!engine::Engine::HasCurrent())
        return;
    Hide();
    const std::string name = "GameNotice" + std::to_string(++s_count);
    const bool hasDetail = !notice.detail.empty();
    const float height = hasDetail ? 340.0f : 250.0f;
    // Edge to edge along the top, as the system's own notices are: a card narrower than the
    // screen would leave the ends of the app's widest title sticking out beside it.
    json card = {
        {"name", "Card"},
        {"rect",
         {{"anchorMin", {0, 1}},
          {"anchorMax", {1, 1}},
          {"pivot", {0.5, 1}},
          {"anchoredPosition", {0, 0}},
          {"sizeDelta", {0, height}}}},
        {"components",
         {{{"type", "Image"},
           {"color", notice.ok ? json{0.09, 0.27, 0.15, 1} : json{0.36, 0.1, 0.1, 1}},
           {"raycastTarget", false}}}},
        {"children",
         {Line("Source", "Minecraft (stand-in)", 40, 44, 32, "normal", {0.8, 0.85, 0.8, 1}),
          Line("Text", notice.text, 90, 110, 40, "bold", {1, 1, 1, 1})}}};
    if (hasDetail) {
        // A reason can name long paths; three lines of it are enough on a card.
        constexpr size_t kDetailBytes = 200;
        std::string detail = notice.detail;
        if (detail.size() > kDetailBytes) {
            size_t cut = kDetailBytes;
            while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80)
                --cut;
            detail = detail.substr(0, cut) + "…";
        }
        card["children"].push_back(
            Line("Detail", detail, 200, 110, 28, "normal", {1, 0.9, 0.9, 1}));
    }
    json root = {{"name", name},
                 {"components",
                  {{{"type", "Canvas"},
                    {"sortingOrder", kNoticeOrder},
                    {"referenceResolution", {1080, 1920}},
                    // Scaled as the app's own screens are, so it reads at their size.
                    {"screenMatchMode", "expand"}},
                   // Taps pass through to the app beneath.
                   {{"type", "ScreenGroup"}, {"alpha", 1}, {"blocksInput", false}}}},
                 {"children", {card}}};
    engine::Scene& scene = engine::Engine::Current().GetScene();
    json document = {{"objects", json::array({root})}};
    // A reason quotes archive entry names and paths, which need not be UTF-8; dumping them as
    // they are would throw inside the frame loop.
    const std::string text = document.dump(-1, ' ', false, json::error_handler_t::replace);
    auto loaded = scene.LoadFromText(text, "game notice");
    if (!loaded.ok) {
        engine::Log::Warning("The game's notice can't be shown: " + loaded.error);
        return;
    }
    engine::GameObject* object = scene.Find(name);
    if (!object)
        return;
    s_shown = object;
    if (auto* label = object->FindChild("Card")->FindChild("Text")->GetComponent<ui::Text>())
        label->StartTask(HideAfter(s_shown, kShowSeconds));
}

std::string GameNoticeView::ShownPath() {
    engine::GameObject* object = s_shown.Get();
    return object ? object->Path() : std::string();
}

}  // namespace desktop

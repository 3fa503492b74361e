// An idle frame of a scene with 20 screens of text: rectangles are walked, no text is laid out,
// so the cost doesn't depend on how much the texts hold (the argument: bytes of body text).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/engine/Engine.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Graphic.h"

namespace {

const std::string kAssets =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/ui-scene").string();

std::string Screens(size_t bodyBytes) {
    std::string body;
    while (body.size() < bodyBytes)
        body += "Line of <b>body</b> text, <color=#ffd54a>coloured</color> here and there. ";
    std::string objects = R"([{"name": "Camera", "components": [{"type": "Camera"}]},
        {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}], "children": [)";
    for (int s = 0; s < 20; ++s) {
        if (s)
            objects += ",";
        // Screens other than the first are hidden, as the app's are.
        objects += R"({"name": "Screen)" + std::to_string(s) +
                   R"(", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            "components": [{"type": "ScreenGroup", "alpha": )" +
                   std::string(s == 0 ? "1" : "0") +
                   R"(}, {"type": "Image", "color": "#202430"}], "children": [
              {"name": "Title", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 120]},
               "components": [{"type": "Text", "text": "Screen <b>title</b>", "fontSize": 48}]},
              {"name": "Body", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-80, -400]},
               "components": [{"type": "Text", "fontSize": 30, "text": ")" +
                   body + R"("}]})";
        for (int b = 0; b < 5; ++b) {
            objects +=
                R"(, {"name": "Button)" + std::to_string(b) +
                R"(", "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, )" +
                std::to_string(60 + b * 40) + R"(], "sizeDelta": [400, 36]},
                "components": [{"type": "Image"}, {"type": "Button"}], "children": [
                  {"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "TextMeshLabel", "text": "Button", "fontSize": 28}]}]})";
        }
        objects += "]}";
    }
    return "{\"objects\": " + objects + "]}]}";
}

void BM_IdleFrameOf20Screens(benchmark::State& state) {
    engine::Engine engine(std::make_unique<engine::FixedStepClock>(1.0 / 60));
    ui::FrontendOptions options;
    options.headless = true;
    options.assetsDir = kAssets;
    std::string error;
    auto frontend = ui::Frontend::Create(engine, options, error);
    if (!frontend) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto loaded = engine.GetScene().LoadFromText(Screens(static_cast<size_t>(state.range(0))));
    if (!loaded.ok) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    engine.RunFrame();  // the one frame that lays everything out
    std::uint64_t passes = ui::Graphic::MeshPassCount();
    for (auto _ : state)
        engine.RunFrame();
    state.counters["objects"] = 20 * 14 + 2;
    state.counters["mesh_passes"] = static_cast<double>(ui::Graphic::MeshPassCount() - passes);
    frontend.reset();
    engine.GetScene().Clear();
}

}  // namespace

BENCHMARK(BM_IdleFrameOf20Screens)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

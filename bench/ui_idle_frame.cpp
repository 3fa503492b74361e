// Frames of a scene with 20 screens of text, the argument being bytes of body text. An idle frame
// (nothing edited) skips layout altogether; a frame in which a screen fades walks every rectangle
// but lays out no text, so neither cost depends on how much the texts hold.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/UiRuntime.h"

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

// Runs `frames` over the 20 screens with `each` called before every frame; reports the mesh passes
// they took and the frames laid out.
template <class Each>
void RunFrames(benchmark::State& state, Each each) {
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
    // The frames that lay everything out, and the one that finds it settled.
    engine.RunFrame();
    engine.RunFrame();
    std::uint64_t passes = ui::Graphic::MeshPassCount();
    std::uint64_t layouts = frontend->Ui().LayoutCount();
    for (auto _ : state) {
        each(engine.GetScene());
        engine.RunFrame();
    }
    state.counters["objects"] = 20 * 14 + 2;
    state.counters["mesh_passes"] = static_cast<double>(ui::Graphic::MeshPassCount() - passes);
    state.counters["laid_out"] =
        benchmark::Counter(static_cast<double>(frontend->Ui().LayoutCount() - layouts),
                           benchmark::Counter::kAvgIterations);
    frontend.reset();
    engine.GetScene().Clear();
}

void BM_IdleFrameOf20Screens(benchmark::State& state) {
    RunFrames(state, [](engine::Scene&) {});
}

void BM_FadingFrameOf20Screens(benchmark::State& state) {
    bool dim = false;
    RunFrames(state, [&dim](engine::Scene& scene) {
        dim = !dim;
        scene.Find("UI/Screen0")->GetComponent<ui::ScreenGroup>()->SetAlpha(dim ? 0.9f : 1);
    });
}

}  // namespace

BENCHMARK(BM_IdleFrameOf20Screens)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadingFrameOf20Screens)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

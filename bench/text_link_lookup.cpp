// One tap's link lookup in a text-mesh label whose links nest N deep, with the real font. The tap
// is on the character after them, in no link; every link spans every character inside it, so a
// lookup that walks each link's characters does N²/2 box tests. The fitted complexity should be
// O(N).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

const std::string kAssets =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/ui-scene").string();

void BM_NestedLinkLookup(benchmark::State& state) {
    engine::Engine engine(std::make_unique<engine::FixedStepClock>(0.1));
    ui::FrontendOptions options;
    options.headless = true;
    options.assetsDir = kAssets;
    std::string error;
    std::unique_ptr<ui::Frontend> frontend = ui::Frontend::Create(engine, options, error);
    if (!frontend) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto loaded = engine.GetScene().LoadFromText(R"({"objects": [
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
          {"name": "L", "rect": {"sizeDelta": [1000, 1800]},
           "components": [{"type": "TextMeshLabel", "fontSize": 28,
                           "verticalOverflow": "overflow"}]}]}]})");
    if (!loaded.ok) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    auto& label = *engine.GetScene().Find("UI/L")->GetComponent<ui::TextMeshLabel>();
    const auto depth = static_cast<size_t>(state.range(0));
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<link=l>x";
    for (size_t i = 0; i < depth; ++i)
        text += "</link>";
    text += "y";
    label.SetText(text);
    label.ForceMeshUpdate();
    const ui::Rect box = label.Characters().back().box;
    const ui::Vec2 local{box.x + box.width / 2, box.y + box.height / 2};
    const ui::Vec2 screen{540 + local.x, 960 + local.y};  // the label sits at the screen's centre
    int found = 0;
    for (auto _ : state) {
        found = ui::TextMeshLabel::FindIntersectingLink(label, screen, nullptr);
        benchmark::DoNotOptimize(found);
    }
    if (found != -1)
        state.SkipWithError("the tap found a link");
    state.counters["links"] = static_cast<double>(label.LinkCount());
    state.SetComplexityN(static_cast<benchmark::IterationCount>(depth));
    engine.GetScene().Clear();
}
BENCHMARK(BM_NestedLinkLookup)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();

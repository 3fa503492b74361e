// One refresh of a rich-text label (SetVerticesDirty, then the mesh pass) with the real font and
// a warm glyph atlas. Target: a 16 KB text with 50 links and 20 inline images under 200
// microseconds, and time that grows linearly with the text (a 1 MB text with one link spanning
// it completes).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Text.h"
#include "text/RichText.h"

namespace {

const std::string kAssets =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/ui-scene").string();

// About `bytes` of prose with `links` links and `images` inline images spread evenly through it.
std::string RichMarkup(size_t bytes, int links, int images, bool russian) {
    const std::string prose =
        russian ? "Кристаллы растут в пещерах и светятся ночью, фонари освещают мосты. "
                : "Crystals grow in caves and glow at night, lanterns light the bridges. ";
    const int marks = links + images;
    const size_t every = marks > 0 ? bytes / static_cast<size_t>(marks + 1) : bytes;
    std::string text;
    int placedLinks = 0;
    int placedImages = 0;
    size_t next = every;
    while (text.size() < bytes) {
        text += prose;
        if (text.size() < next || placedLinks + placedImages >= marks)
            continue;
        next += every;
        // Two links to each image, alternating, until both counts are reached.
        bool image = placedImages < images &&
                     (placedLinks >= links || placedImages * links < placedLinks * images);
        if (image) {
            text += "<quad name=ui#star_" + std::to_string(placedImages++) + " size=28 width=1/> ";
        } else {
            const std::string number = std::to_string(placedLinks++);
            text += "<a href=https://example.com/page/" + number + ">the page " + number + "</a> ";
        }
    }
    return text;
}

struct Bench {
    explicit Bench(benchmark::State& state)
        : engine(std::make_unique<engine::FixedStepClock>(0.1)) {
        ui::FrontendOptions options;
        options.headless = true;
        options.assetsDir = kAssets;
        std::string error;
        frontend = ui::Frontend::Create(engine, options, error);
        if (!frontend) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto loaded = engine.GetScene().LoadFromText(R"({"objects": [
            {"name": "UI", "components": [{"type": "Canvas"}], "children": [
              {"name": "Rich", "rect": {"sizeDelta": [1000, 1800]},
               "components": [{"type": "RichText", "fontSize": 28, "verticalOverflow": "overflow"}]},
              {"name": "Plain", "rect": {"sizeDelta": [1000, 1800]},
               "components": [{"type": "Text", "fontSize": 28, "verticalOverflow": "overflow"}]}
            ]}]})");
        if (!loaded.ok) {
            state.SkipWithError(loaded.error.c_str());
            frontend.reset();
            return;
        }
        rich = engine.GetScene().Find("UI/Rich")->GetComponent<RichText>();
        plain = engine.GetScene().Find("UI/Plain")->GetComponent<ui::Text>();
    }
    ~Bench() {
        engine.GetScene().Clear();
        frontend.reset();
    }
    bool Ready() const { return frontend != nullptr; }

    engine::Engine engine;
    std::unique_ptr<ui::Frontend> frontend;
    RichText* rich = nullptr;
    ui::Text* plain = nullptr;
};

void Counters(benchmark::State& state, const RichText& label) {
    state.counters["bytes"] = static_cast<double>(label.GetText().size());
    state.counters["links"] = static_cast<double>(label.HrefInfos().size());
    state.counters["images"] = static_cast<double>(label.ImagesPool().size());
    state.counters["vertices"] = static_cast<double>(label.GetMesh().VertexCount());
}

void Refresh(benchmark::State& state, const std::string& text) {
    Bench bench(state);
    if (!bench.Ready())
        return;
    RichText& label = *bench.rich;
    label.SetText(text);
    bench.engine.RunFrame();  // creates the images and fills the atlas
    for (auto _ : state) {
        label.SetVerticesDirty();
        label.Rebuild();
        benchmark::DoNotOptimize(label.GetMesh().Vertices().data());
    }
    Counters(state, label);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(text.size()));
}

void BM_RichTextRefresh16KB(benchmark::State& state) {
    Refresh(state, RichMarkup(16 << 10, 50, 20, false));
}
void BM_RichTextRefreshRussian16KB(benchmark::State& state) {
    Refresh(state, RichMarkup(16 << 10, 50, 20, true));
}

// The same density of links and images at growing sizes: the fitted complexity should be O(N).
void BM_RichTextRefreshBySize(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const int per16KB = static_cast<int>(bytes / (16 << 10));
    Refresh(state, RichMarkup(bytes, 50 * per16KB, 20 * per16KB, false));
}

void BM_RichTextOneLinkSpanning1MB(benchmark::State& state) {
    std::string text = "<a href=https://example.com/all>";
    text += RichMarkup(1 << 20, 0, 0, false);
    text += "</a>";
    Refresh(state, text);
}

// The label's own share: the link rewrite and the image pool, without laying the text out.
void BM_RichTextRewriteOnly16KB(benchmark::State& state) {
    Bench bench(state);
    if (!bench.Ready())
        return;
    RichText& label = *bench.rich;
    label.SetText(RichMarkup(16 << 10, 50, 20, false));
    bench.engine.RunFrame();
    for (auto _ : state) {
        label.SetVerticesDirty();
        benchmark::DoNotOptimize(label.OutputText().data());
    }
    Counters(state, label);
}

// For comparison: the plain UI label laying out the same output text.
void BM_PlainLabelSameText16KB(benchmark::State& state) {
    Bench bench(state);
    if (!bench.Ready())
        return;
    bench.rich->SetText(RichMarkup(16 << 10, 50, 20, false));
    bench.plain->SetText(bench.rich->OutputText());
    bench.engine.RunFrame();
    for (auto _ : state) {
        bench.plain->SetVerticesDirty();
        bench.plain->Rebuild();
        benchmark::DoNotOptimize(bench.plain->GetMesh().Vertices().data());
    }
    state.counters["vertices"] = static_cast<double>(bench.plain->GetMesh().VertexCount());
}

}  // namespace

BENCHMARK(BM_RichTextRefresh16KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextRefreshRussian16KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextRewriteOnly16KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLabelSameText16KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextRefreshBySize)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RichTextOneLinkSpanning1MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

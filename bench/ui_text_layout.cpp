// Laying out and meshing a 4 KB text with markup, with the real font and a warm glyph atlas.
// Target: under 100 microseconds.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/engine/Engine.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Resources.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/Utf8.h"

namespace {

// Steps up from bench/ to the folder above it, then down to the test scene. `__FILE__` is the path
// the compiler was given, so the source tree must still be there when the benchmark runs.
const std::string kAssets =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/ui-scene").string();

// Appends whole copies only, so no tag or UTF-8 sequence is cut. The result can therefore fall
// short of `bytes`: the English piece is 176 bytes, so 4096 gives 23 copies, 4048 bytes. A limit
// below one piece gives an empty text.
std::string MarkupText(bool russian, size_t bytes) {
    const std::string english =
        "<b>Install</b> the add-on with <color=#ffd54a>one tap</color>, or <i>read how it "
        "works</i> first. "
        "The <size=30>manual</size> explains every step; the policy says what we keep. ";
    // Cyrillic letters take two bytes each in UTF-8, so this text has fewer code points than an
    // English one of equal size. Compare the two by the code_points counter as well as by bytes.
    const std::string cyrillic =
        "<b>Установите</b> дополнение <color=#ffd54a>одним касанием</color> или <i>сначала "
        "прочтите</i>. "
        "В <size=30>инструкции</size> описан каждый шаг. ";
    const std::string& piece = russian ? cyrillic : english;
    std::string text;
    while (text.size() + piece.size() <= bytes)
        text += piece;
    return text;
}

// As the UI label lays out (tag quads, no character table) or as the text-mesh label does.
void LayOut(benchmark::State& state, bool russian, ui::MarkupMode markup) {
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
    auto font = ui::Resources::DefaultFont();
    const std::string text = MarkupText(russian, 4096);
    ui::TextSettings settings;
    // The settings get a plain pointer, so `font` has to stay in scope until the last Populate.
    settings.font = font.get();
    settings.fontSize = 28;
    settings.rect = {-500, -4000, 1000, 8000};
    settings.markup = markup;
    // Links and the character table both follow from the markup mode, so each benchmark picks its
    // whole setup with one argument.
    settings.links = markup == ui::MarkupMode::Hidden;
    settings.characterTable = markup == ui::MarkupMode::Hidden;
    ui::TextGenerator generator;
    render::Mesh mesh;
    generator.Populate(text, settings, mesh);  // fills the atlas
    for (auto _ : state) {
        mesh.Clear();
        generator.Populate(text, settings, mesh);
        // Uses the result, so the compiler can't drop the work as unread.
        benchmark::DoNotOptimize(mesh.Vertices().data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["code_points"] = static_cast<double>(ui::DecodeUtf8(text).size());
    state.counters["lines"] = static_cast<double>(generator.Lines().size());
}

void BM_LabelLayOutMarkupText4KB(benchmark::State& state) {
    LayOut(state, false, ui::MarkupMode::TagQuads);
}
void BM_LabelLayOutRussianMarkupText4KB(benchmark::State& state) {
    LayOut(state, true, ui::MarkupMode::TagQuads);
}
void BM_TextMeshLayOutMarkupText4KB(benchmark::State& state) {
    LayOut(state, false, ui::MarkupMode::Hidden);
}

}  // namespace

BENCHMARK(BM_LabelLayOutMarkupText4KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelLayOutRussianMarkupText4KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextMeshLayOutMarkupText4KB)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// A frame of a full screen drawn by the window's accelerated renderer, vsync off: layout pass,
// drawing and presenting. Target: under 16 ms. Needs a display: run under `xvfb-run -a`.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/localization/LocalizedBehaviour.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

const std::string kAssets =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/ui-scene").string();

// The test scene's localized caption.
class LocalizedCaption : public localization::LocalizedBehaviour {
    ENGINE_COMPONENT(LocalizedCaption)

protected:
    void UpdateTranslation(const std::optional<localization::Translation>& t) override {
        if (auto* label = GetComponent<ui::TextMeshLabel>())
            label->SetText(t ? t->text : Phrase());
    }
};
ENGINE_REGISTER_COMPONENT(LocalizedCaption);

void BM_WindowFrame1080x1920(benchmark::State& state) {
    engine::Engine engine(std::make_unique<engine::RealClock>());
    ui::FrontendOptions options;
    options.width = 1080;
    options.height = 1920;
    options.vsync = false;
    options.assetsDir = kAssets;
    std::string error;
    auto frontend = ui::Frontend::Create(engine, options, error);
    if (!frontend) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto loaded = engine.GetScene().LoadFromFile(kAssets + "/scene.json");
    if (!loaded.ok) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    engine.RunFrame();
    // Names the renderer that drew, so a software fallback can't pass for the accelerated one.
    SDL_RendererInfo info{};
    if (SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
        renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
        state.SetLabel(std::string(info.name) + ((info.flags & SDL_RENDERER_ACCELERATED)
                                                     ? " (accelerated)"
                                                     : " (software)"));
    }
    for (auto _ : state)
        engine.RunFrame();
    frontend.reset();
    engine.GetScene().Clear();
}

}  // namespace

BENCHMARK(BM_WindowFrame1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();

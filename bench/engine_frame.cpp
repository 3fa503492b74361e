// One idle frame of a scene of 200 objects with per-frame components and 50 waiting frame tasks.

#include <benchmark/benchmark.h>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace {

class Ticker : public engine::Component {
    ENGINE_COMPONENT(Ticker)

public:
    long ticks = 0;

protected:
    void OnUpdate() override { benchmark::DoNotOptimize(++ticks); }
};

// Never finishes: at 0.02 s a frame, one wait lasts 180000 frames, and the loop then waits again,
// so the number of tasks holds steady.
engine::Task WaitLong() {
    while (true)
        co_await engine::Seconds{3600.0f};
}

void IdleFrame(benchmark::State& state) {
    engine::Engine eng(std::make_unique<engine::FixedStepClock>(0.02));
    auto& scene = eng.GetScene();
    std::vector<Ticker*> tickers;
    // Each pass makes a parent and a child, and only the child gets a Ticker. Parent names repeat
    // in tens: i from 0 to 9 gives Object0, 190 to 199 gives Object19.
    for (int i = 0; i < 200; ++i) {
        auto& parent = scene.CreateObject("Object" + std::to_string(i / 10));
        tickers.push_back(
            scene.CreateObject("Child" + std::to_string(i), &parent).AddComponent<Ticker>());
    }
    for (int i = 0; i < 50; ++i)
        tickers[i]->StartTask(WaitLong());
    eng.RunFrame();  // start steps
    for (auto _ : state)
        eng.RunFrame();
    // Reported so a reader can see that the tasks were still waiting after the timed frames.
    state.counters["tasks"] = static_cast<double>(scene.Tasks().Count());
}
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

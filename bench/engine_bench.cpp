// Costs of the engine's lookups and update pass. Lookups go through the registry of shown components, so
// finding the shown X must cost the same however many hidden objects the scene also holds.
#include <benchmark/benchmark.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

using namespace sky;

struct X : Component {};
struct Ticker : Component {
    float angle = 0;
    void update() override { angle += 30.0f * time().delta; }
};

void buildScene(Engine& e, int shown, int withX, int hidden) {
    for (int i = 0; i < shown; ++i) {
        SceneObject& o = e.createObject("o");
        if (i % (shown / withX) == 0) o.addComponent<X>();
    }
    SceneObject& hiddenRoot = e.createObject("hidden");
    hiddenRoot.setActive(false);
    for (int i = 0; i < hidden; ++i) {
        SceneObject& o = e.createObject("h", &hiddenRoot);
        if (i % 10 == 0) o.addComponent<X>();
    }
}

void BM_FindAllShownX(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine e;
    buildScene(e, 10000, 100, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto all = e.findAllActive<X>();
        benchmark::DoNotOptimize(all.data());
        if (all.size() != 100) state.SkipWithError("wrong count");
    }
    state.SetLabel(std::to_string(state.range(0)) + " hidden objects");
}
BENCHMARK(BM_FindAllShownX)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FindFirstShownX(benchmark::State& state) {
    Engine e;
    buildScene(e, 10000, 100, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(e.findFirstActive<X>());
}
BENCHMARK(BM_FindFirstShownX)->Arg(0)->Arg(100000);

void BM_FrameUpdating10kComponents(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < 10000; ++i) e.createObject("t").addComponent<Ticker>();
    e.frame(1.0 / 60.0);
    for (auto _ : state) e.frame(1.0 / 60.0);
}
BENCHMARK(BM_FrameUpdating10kComponents)->Unit(benchmark::kMicrosecond);

}  // namespace

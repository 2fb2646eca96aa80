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
/// Turns its object about world y every frame, as spinning props and rivals at rest do.
struct Turner : Component {
    void update() override { transform().rotate({0, 90.0f * time().delta, 0}, Space::World); }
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

/// A frame in which every object turns its transform. Goal: 10,000 in at most 0.3 ms, growing linearly.
void BM_FrameTurningTransforms(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine e;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) e.createObject("t").addComponent<Turner>();
    e.frame(1.0 / 60.0);
    for (auto _ : state) e.frame(1.0 / 60.0);
    state.SetComplexityN(n);
}
BENCHMARK(BM_FrameTurningTransforms)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

/// Finding the 100 shown X among 10,000 objects, clean (0) and after 100,000 show/hide cycles of objects
/// that hold an X. Goal: after churn at most 1.2x the clean figure.
void BM_FindAllShownXAfterChurn(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine e;
    buildScene(e, 10000, 100, 0);
    std::vector<SceneObject*> churners;
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = e.createObject("c");
        o.addComponent<X>();
        o.setActive(false);
        churners.push_back(&o);
    }
    const int cycles = static_cast<int>(state.range(0));
    for (int i = 0; i < cycles; ++i) {
        SceneObject& o = *churners[static_cast<std::size_t>(i * 7919) % churners.size()];
        o.setActive(true);
        o.setActive(false);
    }
    for (auto _ : state) {
        auto all = e.findAllActive<X>();
        benchmark::DoNotOptimize(all.data());
        if (all.size() != 100) state.SkipWithError("wrong count");
    }
    state.SetLabel(std::to_string(cycles) + " show/hide cycles");
}
BENCHMARK(BM_FindAllShownXAfterChurn)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FindFirstShownXAfterChurn(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine e;
    std::vector<SceneObject*> churners;
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = e.createObject("c");
        o.addComponent<X>();
        o.setActive(false);
        churners.push_back(&o);
    }
    buildScene(e, 10000, 100, 0);
    const int cycles = static_cast<int>(state.range(0));
    for (int i = 0; i < cycles; ++i) {
        SceneObject& o = *churners[static_cast<std::size_t>(i * 7919) % churners.size()];
        o.setActive(true);
        o.setActive(false);
    }
    for (auto _ : state) benchmark::DoNotOptimize(e.findFirstActive<X>());
    state.SetLabel(std::to_string(cycles) + " show/hide cycles");
}
BENCHMARK(BM_FindFirstShownXAfterChurn)->Arg(0)->Arg(100000);

}  // namespace

// Reading a scene: parse and build of a 5,000-object scene file (50 groups of 99 children under a root
// each, every object with one component of five values, one of them a path to another object).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/data/AssetPath.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneFile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

using namespace sky;

// Times the steps between scene text and live objects, separately and combined. sceneText()
// generates the JSON, parseJson() turns it into a JsonFile, buildSceneNow() makes the roots from
// that file, and goLive() starts each of them. What sits outside the loop or between PauseTiming()
// and ResumeTiming() is left out of the figures, so moving a line across those borders changes
// what a benchmark means. This component is what the generated objects carry.
class BenchKite : public Component {
public:
    float moveSpeed = 0;
    int lives = 0;
    std::string label;
    glm::vec3 drift{0};
    Ref<SceneObject> anchor;
    static void describe(Describe<BenchKite>& d) {
        // These keys have to match the ones sceneText() writes into each component.
        d.field("moveSpeed", &BenchKite::moveSpeed)
            .field("lives", &BenchKite::lives)
            .field("label", &BenchKite::label)
            .field("drift", &BenchKite::drift)
            .field("anchor", &BenchKite::anchor);
    }
};

}  // namespace

SKY_COMPONENT(BenchKite);

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 99;  // plus the group's own object: 5,000 in all

std::string sceneText() {
    nlohmann::json objects = nlohmann::json::array();
    for (int g = 0; g < kGroups; ++g) {
        const std::string group = "Group" + std::to_string(g);
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < kPerGroup; ++i) {
            // For g = 1 and i = 2 this gives Kite2 at position (2, 1, 0), rotation (0, 6, 0), with
            // moveSpeed 3.5, lives 2 and anchor "Group1". The extra braces around the component
            // make a list holding one object; with one pair fewer it would become a plain object.
            children.push_back({{"name", "Kite" + std::to_string(i)},
                                {"tag", "Enemy_Kite"},
                                {"transform", {{"position", {i, g, 0}}, {"rotation", {0, i * 3, 0}}}},
                                {"components",
                                 {{{"class", "BenchKite"},
                                   {"moveSpeed", 1.5 + i},
                                   {"lives", i},
                                   {"label", "rival"},
                                   {"drift", {0.1, 0.2, 0.3}},
                                   {"anchor", group}}}}});
        }
        // The group points down at its first child while the children point up at the group, so
        // paths are resolved in both directions. Child names repeat in every group, hence the
        // group prefix.
        objects.push_back({{"name", group},
                           {"components", {{{"class", "BenchKite"}, {"anchor", group + "/Kite0"}}}},
                           {"children", std::move(children)}});
    }
    return nlohmann::json{{"objects", std::move(objects)}}.dump(1);
}

void BM_ParseScene(benchmark::State& state) {
    const std::string text = sceneText();
    for (auto _ : state) {
        // The document is also freed inside the timed loop, at the end of each pass, unlike in
        // BM_ReadShippedScene.
        JsonFile f = parseJson(text, "bench.json");
        benchmark::DoNotOptimize(f.doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseScene)->Unit(benchmark::kMillisecond);

// The shipped scene files, read and parsed as a start reads them.
void BM_ReadShippedScene(benchmark::State& state, const char* scene) {
    const std::filesystem::path file = assetPath("scenes") / (std::string(scene) + ".json");
    for (auto _ : state) {
        JsonFile f = readJsonFile(file);
        benchmark::DoNotOptimize(f.doc);
        state.PauseTiming();
        f = {};  // freed where nothing waits for it in a start
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ReadShippedScene, GamePlay, "GamePlay")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadShippedScene, MainMenu, "MainMenu")->Unit(benchmark::kMillisecond);

void BM_BuildScene(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    // Parsed once and shared by every pass, so only building and going live are timed.
    auto file = std::make_shared<const JsonFile>(parseJson(sceneText(), "bench.json"));
    for (auto _ : state) {
        std::vector<SceneObject*> roots = buildSceneNow(engine, file, cachedPrefabSource());
        // A separate pass, so that every root has its flag cleared before the first one goes live.
        for (SceneObject* r : roots) r->setSurvivesSceneLoads(false);
        for (SceneObject* r : roots) engine.goLive(*r);
        state.PauseTiming();
        // Without this, each pass would add another 5,000 objects with the same names to the
        // engine.
        for (SceneObject* r : roots) engine.destroyImmediate(*r);
        state.ResumeTiming();
    }
    state.counters["objects"] = kGroups * (kPerGroup + 1);
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildScene(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    const std::string text = sceneText();
    for (auto _ : state) {
        // Parsing belongs to the measured work here; only generating the text stays outside the
        // loop.
        auto file = std::make_shared<const JsonFile>(parseJson(text, "bench.json"));
        std::vector<SceneObject*> roots = buildSceneNow(engine, file, cachedPrefabSource());
        for (SceneObject* r : roots) r->setSurvivesSceneLoads(false);
        for (SceneObject* r : roots) engine.goLive(*r);
        state.PauseTiming();
        for (SceneObject* r : roots) engine.destroyImmediate(*r);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseAndBuildScene)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A flat scene of N plain root objects, loaded and torn down: both must grow linearly with N (they were
// quadratic once, 8 s for 100,000 roots).
void BM_FlatSceneLoadAndTeardown(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < state.range(0); ++i) objects.push_back({{"name", "Root" + std::to_string(i)}});
    auto file = std::make_shared<const JsonFile>(
        parseJson(nlohmann::json{{"objects", std::move(objects)}}.dump(), "flat.json"));
    for (auto _ : state) {
        std::vector<SceneObject*> roots = buildSceneNow(engine, file, cachedPrefabSource());
        for (SceneObject* r : roots) engine.goLive(*r);
        // Teardown is timed here, and the roots are handed over in one call instead of one by one.
        engine.destroyImmediate(std::move(roots));
    }
    state.SetComplexityN(state.range(0));
}
// Runs with N = 1,000, 10,000 and 100,000; Complexity() fits a growth curve to the times using the
// N set above.
BENCHMARK(BM_FlatSceneLoadAndTeardown)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

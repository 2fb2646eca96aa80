// The front end's scene: reading and building "MainMenu" (every screen of the menus, about seven hundred
// objects) from its file into a running world, as the splash's switch and a level's Menu button do.
#include <benchmark/benchmark.h>

#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

using namespace sky;

void BM_MainMenuSceneLoad(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    SceneManager& scenes = engine.service<SceneManager>();
    for (auto _ : state) {
        if (!scenes.open("MainMenu")) state.SkipWithError("MainMenu could not be opened");
        engine.frame(1.0 / 60);
    }
    Log::get().setEcho(true);
}
BENCHMARK(BM_MainMenuSceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace

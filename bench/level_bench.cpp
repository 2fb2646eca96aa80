// A level of "GamePlay" as the player meets it, headless: loading the scene, and the frame logic of the
// heaviest level (level 30, the most rivals) once its objective is confirmed, rivals drifting and the
// level manager watching the count.
#include <benchmark/benchmark.h>

#include <memory>

#include "combat/EnemySpawnScript.h"
#include "level/LevelManagerScript.h"
#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace {

using namespace sky;

std::unique_ptr<Engine> levelEngine(int level) {
    auto engine = std::make_unique<Engine>(7);
    engine->installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
    engine->service<PreferenceStore>().setInt("Level", level);
    engine->service<PreferenceStore>().setInt("UnlockedLevel", level);
    return engine;
}

void BM_GamePlaySceneLoad(benchmark::State& state) {
    Log::get().setEcho(false);
    auto engine = levelEngine(1);
    for (auto _ : state) {
        if (!engine->service<SceneManager>().open("GamePlay")) {
            state.SkipWithError("GamePlay cannot be opened");
            break;
        }
    }
}
BENCHMARK(BM_GamePlaySceneLoad)->Unit(benchmark::kMillisecond);

void BM_HeaviestLevelFrame(benchmark::State& state) {
    Log::get().setEcho(false);
    auto engine = levelEngine(30);
    if (!engine->service<SceneManager>().open("GamePlay")) {
        state.SkipWithError("GamePlay cannot be opened");
        return;
    }
    engine->frame(1.0 / 60);
    LevelManagerScript* lm = LevelManagerScript::instance.get();
    if (!lm) {
        state.SkipWithError("GamePlay has no level manager");
        return;
    }
    lm->objectiveOkButton();
    engine->frame(1.0 / 60);
    for (auto _ : state) engine->frame(1.0 / 60);
    if (EnemySpawnScript* counter = EnemySpawnScript::instance.get())
        state.counters["rivals"] = static_cast<double>(counter->enemyCount);
}
BENCHMARK(BM_HeaviestLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

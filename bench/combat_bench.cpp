// Logic cost of one combat frame, headless: the player's kite flying and casting its string ray, every
// rival drifting or resting, one of them entangled and fought, and the rival count recomputed.
#include <benchmark/benchmark.h>

#include "combat/Enemy.h"
#include "combat/EnemySpawnScript.h"
#include "combat/GameManager.h"
#include "combat/KiteAiScript.h"
#include "combat/KiteController.h"
#include "level/LevelManagerScript.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace sky;

// Builds one fight with n rivals, runs it for ten simulated seconds untimed, then times single
// frames. The closing check reads the rival count and the kite's entangled state, so a run whose
// fight fell apart reports an error instead of a cheaper figure.
static void BM_CombatFrame(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(7);
    const int n = static_cast<int>(state.range(0));
    engine.createObject("Main Camera").addComponent<Camera>();
    SceneObject& gm = engine.createObject("GameManager");
    auto& manager = gm.addComponent<GameManager>();
    auto& slider = engine.createObject("Health").addComponent<Slider>();
    slider.maxValue = 100;
    manager.kiteHealthSlider = &slider;
    SceneObject& counter = engine.createObject("Counter");
    auto& spawn = counter.addComponent<EnemySpawnScript>();
    spawn.enemyCountText = &counter.addComponent<Text>();
    auto& lm = engine.createObject("LevelManager").addComponent<LevelManagerScript>();
    lm.levelPrefs = 2;
    lm.gameOverPanelTime = 1e9;

    // The kite stays staged while its children, components and limits are put in place, and goes
    // live only once all of them are set.
    SceneObject& kiteObj = engine.createStagedObject("PlayerKite");
    engine.createStagedObject("Body", &kiteObj);
    auto& line = engine.createStagedObject("Dor", &kiteObj).addComponent<LineRenderer>();
    // The string's far point at z -20 reaches past the first rival's body, which starts at z -10.
    line.setPosition(1, {0, 0, -20});
    kiteObj.addComponent<Rigidbody>().useGravity = false;
    std::string error;
    kiteObj.addComponent<Animator>().controller = AnimatorController::fromAsset("anim/kite.json", error);
    auto& kite = kiteObj.addComponent<KiteController>();
    kite.minX = kite.minY = -50;
    kite.maxX = kite.maxY = 50;
    kite.moveSpeed = 100;
    // Set far beyond what a run can use up, as the rivals' life is below, because a death on
    // either side would change the load being timed.
    kite.life = 1e9f;
    engine.goLive(kiteObj);

    // One rival lies on the string; the others swing about their pivots away from it.
    for (int i = 0; i < n; ++i) {
        SceneObject& pivot = engine.createStagedObject("Rival");
        // Rival 57 gets its pivot at x 37, z 17. The pattern repeats every 200 rivals, so rival
        // 257 shares that spot and large counts stack up.
        pivot.transform().setPosition({i == 0 ? 0.0f : 30.0f + float(i % 50), 0, i == 0 ? 0.0f : float(i % 40)});
        SceneObject& body = engine.createStagedObject("RivalBody", &pivot);
        body.setTag("Enemy_Kite");
        body.addComponent<SphereCollider>().setRadius(1);
        body.transform().setLocalPosition({0, 0, i == 0 ? -10.0f : 12.0f});
        pivot.addComponent<Enemy>();
        auto& ai = pivot.addComponent<KiteAiScript>();
        ai.moveSpeed = 10;
        ai.life = 1e9f;
        engine.goLive(pivot);
    }
    Input& input = engine.service<Input>();
    // Neither override is cleared, so both hold through the warm-up and every timed frame.
    input.setKeyOverride(keys::E, true);
    input.setAxisOverride("Horizontal", 0.3f);
    for (int i = 0; i < 600; ++i) engine.frame(1.0 / 60);  // past the first waits, into drift and rest

    for (auto _ : state) engine.frame(1.0 / 60);
    // Checked once, after the timing, so the check itself costs the measured frames nothing.
    if (spawn.enemyCount != n || !kite.isInPeecha) state.SkipWithError("the fight is not set up as meant");
    state.SetComplexityN(n);
}
BENCHMARK(BM_CombatFrame)->Arg(3)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

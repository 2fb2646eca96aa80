#pragma once
#include <gtest/gtest.h>

#include "combat/Enemy.h"
#include "combat/EnemySpawnScript.h"
#include "combat/GameManager.h"
#include "combat/KiteAiScript.h"
#include "combat/KiteController.h"
#include "core/AudioScript.h"
#include "level/LevelManagerScript.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace sky::test {

/// A small fight built in code: a camera, the bookkeeping, a level manager, the player's kite at the
/// origin with its string running straight back along -z to (0, 0, -20), and rivals whose bodies can
/// be put on that string or away from it. Frames are 1/64 s so game time adds up exactly.
class CombatTest : public EngineTest {
protected:
    static constexpr double kDt = 1.0 / 64;

    void SetUp() override {
        EngineTest::SetUp();
        engine().createObject("Main Camera").addComponent<Camera>();
        SceneObject& gm = engine().createObject("GameManager");
        gameManager = &gm.addComponent<GameManager>();
        SceneObject& health = engine().createObject("Health");
        slider = &health.addComponent<Slider>();
        slider->maxValue = 100;
        health.setActive(false);
        gameManager->kiteHealthSlider = slider;
        SceneObject& counter = engine().createObject("Counter");
        countText = &counter.addComponent<Text>();
        spawn = &counter.addComponent<EnemySpawnScript>();
        spawn->enemyCountText = countText;
        SceneObject& lmObj = engine().createObject("LevelManager");
        levelManager = &lmObj.addComponent<LevelManagerScript>();
        levelManager->gameOverPanelTime = 100;
        levelManager->levelPrefs = 2;
        // The fight alone: the level manager hears of a loss and is read by the rivals, but its briefing
        // hold and its watch for a won level stay out of these fights.
        lmObj.setActive(false);

        SceneObject& kiteObj = engine().createStagedObject("PlayerKite");
        body = &engine().createStagedObject("Body", &kiteObj);
        SceneObject& dor = engine().createStagedObject("Dor", &kiteObj);
        line = &dor.addComponent<LineRenderer>();
        line->setPosition(1, {0, 0, -20});
        rigidbody = &kiteObj.addComponent<Rigidbody>();
        rigidbody->useGravity = false;
        animator = &kiteObj.addComponent<Animator>();
        std::string error;
        animator->controller = AnimatorController::fromAsset("anim/kite.json", error);
        EXPECT_TRUE(animator->controller) << error;
        kite = &kiteObj.addComponent<KiteController>();
        kite->minX = -50;
        kite->maxX = 50;
        kite->minY = -50;
        kite->maxY = 50;
        kite->moveSpeed = 100;
        kite->dheelSpeed = 2;
        kite->khenchSpeed = 2;
        kite->life = 100;
        engine().goLive(kiteObj);
    }

    /// A rival: a pivot carrying the script and marker, its body a ball tagged "Enemy_Kite" at `at`.
    KiteAiScript& addRival(const std::string& name, glm::vec3 at, SceneObject* parent = nullptr) {
        SceneObject& pivot = engine().createStagedObject(name, parent);
        SceneObject& rivalBody = engine().createStagedObject(name + "Body", &pivot);
        rivalBody.setTag("Enemy_Kite");
        rivalBody.addComponent<SphereCollider>().setRadius(1);
        rivalBody.transform().setLocalPosition(at);
        pivot.addComponent<Enemy>();
        auto& ai = pivot.addComponent<KiteAiScript>();
        if (!parent) engine().goLive(pivot);
        return ai;
    }
    /// A rival whose body lies across the player's string.
    KiteAiScript& addRivalOnString(const std::string& name = "Rival") { return addRival(name, {0, 0, -10}); }

    Input& input() { return engine().service<Input>(); }
    void hold(int key, bool held = true) { input().setKeyOverride(key, held); }
    void stick(float h, float v) {
        input().setAxisOverride("Horizontal", h);
        input().setAxisOverride("Vertical", v);
    }
    void frames(int n = 1) { step(n, kDt); }

    GameManager* gameManager = nullptr;
    Slider* slider = nullptr;
    Text* countText = nullptr;
    EnemySpawnScript* spawn = nullptr;
    LevelManagerScript* levelManager = nullptr;
    SceneObject* body = nullptr;
    LineRenderer* line = nullptr;
    Rigidbody* rigidbody = nullptr;
    Animator* animator = nullptr;
    KiteController* kite = nullptr;
};

}  // namespace sky::test

#include <gtest/gtest.h>

#include <cmath>

#include "combat/CombatFixture.h"
#include "platform/input/Keys.h"

namespace sky {
namespace {

using test::CombatTest;
using KiteControllerTest = CombatTest;

// A let-out or pull-in step moves 15 × Δt of the way, and the whole step once a frame is longer than
// 1/15 s. Let-out wins when both keys are held.
TEST_F(KiteControllerTest, StringStepsClampTheirFactorAtOneFifteenthOfASecond) {
    struct Case {
        double dt;
        bool e, q;
        float expectedZ;
    };
    const Case cases[] = {
        {1.0 / 60, true, false, 2 * 0.25f}, {1.0 / 30, true, false, 2 * 0.5f}, {1.0 / 15, true, false, 2.0f},
        {0.1, true, false, 2.0f},           {0.25, true, false, 2.0f},         {0.25, false, true, -2.0f},
        {1.0 / 30, false, true, -1.0f},     {0.1, true, true, 2.0f},
    };
    for (const Case& c : cases) {
        kite->transform().setPosition({0, 0, 0});
        hold(keys::E, c.e);
        hold(keys::Q, c.q);
        step(1, c.dt);
        EXPECT_NEAR(kite->transform().position().z, c.expectedZ, 1e-4) << "dt " << c.dt << " E " << c.e << " Q " << c.q;
        EXPECT_TRUE(animator->getBool("dheelKhench"));
    }
    hold(keys::E, false);
    hold(keys::Q, false);
    frames();
    EXPECT_FALSE(animator->getBool("dheelKhench"));
}

TEST_F(KiteControllerTest, StickFliesTheKiteAndRestLeavesItsFacing) {
    EXPECT_TRUE(animator->getBool("idle"));
    stick(0, 1);
    frames();
    // The speed of a 60 Hz frame, per second of game time: (h, v, 0) × moveSpeed / 60.
    EXPECT_NEAR(rigidbody->velocity.y, 100.0f / 60, 1e-5);
    EXPECT_NEAR(kite->transform().eulerAngles().z, 0, 1e-3);
    EXPECT_FALSE(animator->getBool("idle"));
    stick(1, 0);
    frames();
    EXPECT_NEAR(rigidbody->velocity.x, 100.0f / 60, 1e-5);
    EXPECT_NEAR(kite->transform().eulerAngles().z, 270, 1e-3);  // pointing right rolls -90
    stick(0, 0);
    frames();
    EXPECT_EQ(rigidbody->velocity, glm::vec3(0));
    EXPECT_TRUE(animator->getBool("idle"));
    EXPECT_NEAR(kite->transform().eulerAngles().z, 270, 1e-3);
}

// A second of full stick flies the same way at 30 and at 144 frames a second as at 60, and time scale
// 1.1 flies a tenth further; held still (time scale 0) nothing moves.
TEST_F(KiteControllerTest, FlightSpeedDoesNotDependOnTheFrameRate) {
    struct Case {
        int fps;
        float timeScale;
        float expectedX;
    };
    const Case cases[] = {{30, 1, 100.0f / 60},
                          {60, 1, 100.0f / 60},
                          {144, 1, 100.0f / 60},
                          {144, 1.1f, 1.1f * 1.1f * 100.0f / 60},
                          {30, 0, 0}};
    for (const Case& c : cases) {
        kite->transform().setPosition({0, 0, 0});
        engine().setTimeScale(c.timeScale);
        stick(1, 0);
        // The velocity set in one frame is flown by the next frame's physics: one second of frames
        // after a first one.
        step(1, 1.0 / c.fps);
        const float x0 = kite->transform().position().x;
        step(c.fps, 1.0 / c.fps);
        stick(0, 0);
        step(1, 1.0 / c.fps);
        // Physics runs whole 0.02 s steps: each end of the second may be off by one of them.
        EXPECT_NEAR(kite->transform().position().x - x0, c.expectedX, 2 * 0.02f * 1.1f * 100.0f / 60 + 1e-3)
            << c.fps << " frames a second at time scale " << c.timeScale;
    }
}

TEST_F(KiteControllerTest, TheBoxHoldsTheKiteAndZStaysWithinMinusFiveAndHundred) {
    kite->maxX = 1;
    kite->minY = 3;
    kite->transform().setPosition({4, 0, -4.5f});
    hold(keys::Q);
    step(1, 0.1);
    EXPECT_EQ(kite->transform().position(), glm::vec3(1, 3, -5));
}

TEST_F(KiteControllerTest, RivalOnTheStringEntanglesAndStopsFlight) {
    KiteAiScript& rival = addRivalOnString();
    stick(1, 1);
    hold(keys::E);
    frames();
    // The first frame on the rival still makes its let-out step; the fight waits for the next frame.
    EXPECT_TRUE(kite->isInPeecha);
    EXPECT_TRUE(rival.isinPeecha);
    EXPECT_FALSE(kite->fighting());
    EXPECT_GT(kite->transform().position().z, 0);
    EXPECT_TRUE(logged("RivalBody"));
    frames();  // the physics step still integrates the last free frame's velocity
    const glm::vec3 at = kite->transform().position();
    frames(2);
    EXPECT_TRUE(kite->fighting());
    EXPECT_EQ(kite->transform().position(), at);
    EXPECT_EQ(rigidbody->velocity, glm::vec3(0));
    EXPECT_TRUE(animator->getBool("idle"));
    EXPECT_TRUE(slider->sceneObject().activeSelf());
    EXPECT_NEAR(rival.life, 100 - 3 * 5.0f / 64, 1e-4);  // three fight frames
}

// Pulling in while entangled changes nothing: a fight switched from E to Q goes on, while Q pressed
// after both keys were let go does not fight.
// Once caught, the strings stay crossed: a fight goes on in frames where the string's ray slips past
// the rival's body, so a player who holds let-out cuts it.
TEST_F(KiteControllerTest, ALockedRivalIsFoughtEvenWhenTheRaySlipsPastIt) {
    KiteAiScript& rival = addRivalOnString();
    rival.life = 3;  // 0.6 s of fighting at 5 a second: 39 frames, or 77 fought on every other one
    frames();
    ASSERT_TRUE(kite->isInPeecha);
    EXPECT_EQ(kite->lockedRival(), &rival);
    hold(keys::E);
    // Every other frame the body slides off the string, as a sway of the kite body turns the ray.
    SceneObject& rivalBody = rival.transform().child(0)->sceneObject();
    int fought = 0;
    for (int i = 0; i < 64 && rival.life > 0; ++i) {
        rivalBody.transform().setLocalPosition(i % 2 ? glm::vec3(3, 0, -10) : glm::vec3(0, 0, -10));
        frames();
        fought += kite->fighting() && kite->lastHit() == nullptr;
    }
    EXPECT_GT(fought, 0) << "frames fought without the ray on the body";
    EXPECT_LE(rival.life, 0);
    EXPECT_GT(kite->life, 0);
}

TEST_F(KiteControllerTest, PullInWhileEntangledKeepsBothFlags) {
    addRivalOnString();
    frames();
    ASSERT_TRUE(kite->isInPeecha);
    hold(keys::E);
    frames();
    ASSERT_TRUE(kite->fighting());
    const glm::vec3 at = kite->transform().position();
    hold(keys::E, false);
    hold(keys::Q);
    frames(2);
    EXPECT_TRUE(kite->fighting());
    EXPECT_TRUE(animator->getBool("dheelKhench"));
    EXPECT_EQ(kite->transform().position(), at);
    hold(keys::Q, false);
    frames();
    EXPECT_FALSE(kite->fighting());
    EXPECT_FALSE(animator->getBool("dheelKhench"));
    hold(keys::Q);
    frames();
    EXPECT_FALSE(kite->fighting());
    EXPECT_FALSE(animator->getBool("dheelKhench"));
}

TEST_F(KiteControllerTest, LifeRegainsOnlyBelowHundredWithoutUpperClamp) {
    KiteAiScript& rival = addRivalOnString();
    rival.damageToPlayer = 0;
    hold(keys::E);
    frames();
    kite->life = 99.99f;
    frames();
    EXPECT_NEAR(kite->life, 99.99f + 20.0f / 64, 1e-4);
    frames();
    EXPECT_NEAR(kite->life, 99.99f + 20.0f / 64, 1e-4);
}

// The hit that takes life to 0 or below does not cut; the next call does, and so does any call with
// no life left, even with the game held still.
TEST_F(KiteControllerTest, CutComesOnTheCallAfterLifeRunsOut) {
    SceneObject& failSound = engine().createObject("FailSound");
    failSound.setActive(false);
    levelManager->levelFailedSound = &failSound;
    struct Case {
        float life;
        float timeScale;
        float lifeAfterFirst;  ///< NAN: unchanged
        bool cutAfterFirst;
    };
    const Case cases[] = {
        {0.5f, 1, 0.5f - 3 * 100.0f / 64, false},
        {0, 1, 0, true},
        {0, 0, 0, true},
        {-3, 0, -3, true},
        {10, 0, 10, false},
    };
    for (const Case& c : cases) {
        kite->ResetValues();
        failSound.setActive(false);
        kite->life = c.life;
        engine().setTimeScale(c.timeScale);
        frames();
        kite->TakeDamage(100);
        EXPECT_NEAR(kite->life, c.lifeAfterFirst, 1e-4) << c.life;
        EXPECT_EQ(kite->isKiteCut, c.cutAfterFirst) << c.life;
        EXPECT_EQ(failSound.activeSelf(), c.cutAfterFirst) << c.life;
        kite->TakeDamage(100);
        EXPECT_EQ(kite->isKiteCut, c.life <= 0 || c.timeScale > 0) << c.life;
    }
}

TEST_F(KiteControllerTest, AfterTheCutTheLevelFailsEveryFrameAndTheBodyFalls) {
    addRivalOnString();
    frames();
    kite->life = 0;
    frames();
    ASSERT_TRUE(kite->isKiteCut);
    hold(keys::E);  // keys do nothing for a cut kite
    frames();       // the first fall step, which also stops the animator's sway of the body
    const std::size_t routines = engine().routineCount();
    const float y = body->transform().position().y;
    frames(8);
    // Each frame the rival's drain reaches a spent kite, but the level is lost only once: no more routines.
    EXPECT_EQ(engine().routineCount(), routines);
    EXPECT_NEAR(body->transform().position().y, y - 8.0f / 64, 1e-5);
    EXPECT_FALSE(line->sceneObject().activeSelf());
    EXPECT_FALSE(animator->enabled());
    EXPECT_FALSE(kite->fighting());
    EXPECT_FALSE(animator->getBool("dheelKhench"));
    EXPECT_TRUE(kite->isInPeecha);  // the cut does not end the entanglement
}

TEST_F(KiteControllerTest, ACutKiteIsNotHeldInTheBox) {
    animator->controller = nullptr;  // no sway of the body
    kite->isKiteCut = true;
    kite->maxY = 1;
    kite->transform().setPosition({0, 5, 0});
    frames();
    EXPECT_EQ(kite->transform().position().y, 5);
    EXPECT_NEAR(body->transform().position().y, 5 - 1.0f / 64, 1e-5);  // no ray hit, one fall step still
}

TEST_F(KiteControllerTest, AnUntaggedColliderOnTheStringChangesNothing) {
    SceneObject& post = engine().createObject("Post");
    post.addComponent<SphereCollider>();
    post.transform().setPosition({0, 0, -5});
    hold(keys::E);
    frames(3);
    EXPECT_FALSE(kite->isInPeecha);
    EXPECT_FALSE(kite->fighting() && kite->isInPeecha);
}

TEST_F(KiteControllerTest, LookupsFindTheFirstActiveAndSayWhenThereIsNone) {
    EXPECT_EQ(KiteController::Instance(), kite);
    EXPECT_EQ(GameManager::Instance(), gameManager);
    engine().destroy(kite->sceneObject());
    engine().destroy(gameManager->sceneObject());
    frames();
    EXPECT_EQ(KiteController::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_TRUE(logged("There is no gameObject with KiteCOntroller Attached"));
    EXPECT_TRUE(logged("Cannot Find Game Object with Script Attached named GameManager"));
    auto& second = engine().createObject("Kite2").addComponent<KiteController>();
    EXPECT_EQ(KiteController::Instance(), &second);
}

}  // namespace
}  // namespace sky

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "combat/CombatFixture.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/device/Device.h"
#include "platform/input/Keys.h"

namespace sky {
namespace {

using test::CombatTest;
using KiteAiScriptTest = CombatTest;

TEST(KiteAiClampAngle, KeepsTheDriftPitchBetween330And359) {
    struct Case {
        float angle, expected;
    };
    // From 0 to 180 gives the upper end -1; between 180 and 330 the lower end 330; 330 to 360 stays.
    const Case cases[] = {{0, -1},    {45, -1},   {180, -1},        {180.5f, 330}, {250, 330}, {329.9f, 330},
                          {330, 330}, {345, 345}, {359.9f, 359.9f}, {-10, 350},    {-45, 330}, {-200, -1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(KiteAiScript::ClampAngle(c.angle, -30, -1), c.expected) << c.angle;
}

// W is drawn once per rival from 5 to 9; the routine rests W, drifts W, rests W, drifts again.
TEST_F(KiteAiScriptTest, EachRivalDrawsItsOwnPhaseLengthAndKeepsIt) {
    std::vector<KiteAiScript*> rivals;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        rivals.push_back(&addRival("R" + n, {50, 50, 50}));
    }
    frames();
    std::set<float> seen;
    for (KiteAiScript* r : rivals) {
        EXPECT_GE(r->phaseSeconds(), 5);
        EXPECT_LE(r->phaseSeconds(), 9);
        EXPECT_EQ(r->phaseSeconds(), std::floor(r->phaseSeconds()));
        seen.insert(r->phaseSeconds());
    }
    EXPECT_EQ(seen, (std::set<float>{5, 6, 7, 8, 9}));

    KiteAiScript& r = *rivals[0];
    const int w = static_cast<int>(r.phaseSeconds()) * 64;  // frames in one phase
    auto drifting = [&] { return r.driftH() != 0 || r.driftV() != 0; };
    frames(w - 1);  // W seconds after the first run, less one frame
    EXPECT_FALSE(drifting()) << "still waiting";
    frames(1);
    EXPECT_TRUE(drifting()) << "first draw after W";
    const float h = r.driftH();
    frames(w - 1);
    EXPECT_EQ(r.driftH(), h);
    frames(1);
    EXPECT_FALSE(drifting()) << "rest after 2W";
    frames(w);
    EXPECT_TRUE(drifting()) << "a new draw after 3W";
    EXPECT_NE(r.driftH(), h);
}

TEST_F(KiteAiScriptTest, HeldStillNothingMovesAndNoWaitRunsDown) {
    KiteAiScript& r = addRival("R", {50, 50, 50});
    r.moveSpeed = 30;
    frames();
    engine().setTimeScale(0);
    const glm::quat at = r.transform().rotation();
    frames(64 * 20);
    EXPECT_EQ(r.driftH(), 0);
    EXPECT_EQ(r.transform().rotation(), at);
}

TEST_F(KiteAiScriptTest, RestingEasesTheRollToLevelAndDriftTurnsAboutTheWorldAxes) {
    KiteAiScript& r = addRival("R", {50, 50, 50});
    r.moveSpeed = 20;
    r.transform().setEulerAngles({340, 10, 40});
    frames(64);
    const glm::vec3 e = r.transform().eulerAngles();
    EXPECT_NEAR(e.z, 0, 1e-2);
    EXPECT_NEAR(e.x, 340, 1e-2);
    EXPECT_NEAR(e.y, 10, 1e-2);
    // Let the first draw come, then look at one drift frame.
    while (r.driftH() == 0 && r.driftV() == 0) frames();
    frames();
    const glm::vec3 before = r.transform().eulerAngles();
    const float h = r.driftH(), v = r.driftV();
    frames();
    const glm::quat expected =
        euler::toQuat({glm::vec3(v, h, 0) * (20.0f / 64)}) *
        euler::toQuat({KiteAiScript::ClampAngle(before.x, -30, -1), before.y, std::atan2(v, h) * 180.0f / 3.1415927f});
    const float dot = std::abs(glm::dot(r.transform().rotation(), expected));
    EXPECT_NEAR(dot, 1, 1e-5);
}

// A rival given a yaw window drifts inside it for good: at the edge it turns back instead of swinging
// round out of the player's reach.
TEST_F(KiteAiScriptTest, AYawWindowKeepsTheDriftInItsPatchOfSky) {
    KiteAiScript& r = addRival("R", {0, 0, 30});
    r.moveSpeed = 60;
    r.yawRange = 25;
    r.transform().setEulerAngles({340, 180, 0});
    float lowest = 0, highest = 0;
    for (int i = 0; i < 64 * 120; ++i) {
        frames();
        const float off = r.transform().eulerAngles().y - 180;
        lowest = std::min(lowest, off);
        highest = std::max(highest, off);
    }
    EXPECT_GE(lowest, -25.01f);
    EXPECT_LE(highest, 25.01f);
    EXPECT_LT(highest - lowest, 50.02f);
    EXPECT_GT(highest - lowest, 20) << "it still drifts";
}

/// A rival's turn rule written out the plain way: read all three angles back, rebuild the facing from them, turn it
/// about the world axes; resting, slerp towards the same angles without the roll. The rival's own update may work
/// it out by any shorter road, but must fly the same.
struct PlainRival {
    glm::quat world;
    float startYaw;

    void step(float& h, float v, float dt, float moveSpeed, float yawRange) {
        const glm::vec3 e = euler::fromQuat(world);
        if (h == 0 && v == 0) {
            world = glm::slerp(world, euler::toQuat({e.x, e.y, 0}), std::clamp(15.0f * dt, 0.0f, 1.0f));
            return;
        }
        const float roll = std::atan2(v, h) * 180.0f / 3.1415927f;
        const glm::quat facing = euler::toQuat({KiteAiScript::ClampAngle(e.x, -30, -1), e.y, roll});
        world = glm::normalize(euler::toQuat(glm::vec3(v, h, 0) * dt * moveSpeed) * glm::normalize(facing));
        if (yawRange > 0) {
            const glm::vec3 turned = euler::fromQuat(world);
            const float a = turned.y - startYaw;
            const float off = a - 360.0f * std::floor((a + 180.0f) / 360.0f);
            if (std::abs(off) > yawRange) {
                world = euler::toQuat({turned.x, startYaw + (off > 0 ? yawRange : -yawRange), turned.z});
                if ((off > 0) == (h > 0)) h = -h;
            }
        }
    }
};

// Over a minute of rests and drifts, at a steady and at an uneven frame rate, as a root and under a turned
// parent, the rival's body stays where the plain rule puts it.
TEST_F(KiteAiScriptTest, FlightFollowsThePlainTurnRuleFrameByFrame) {
    struct Case {
        const char* what;
        glm::vec3 start;  ///< starting Euler angles, degrees
        float moveSpeed, yawRange;
        glm::vec3 parentTurn;  ///< Euler angles of a parent; zero for a root rival
        bool unevenFrames;
    };
    const Case cases[] = {
        {"root, rolled and pitched down", {340, 10, 40}, 20, 0, {0, 0, 0}, false},
        {"as a level places it, in a yaw window", {-9.28f, 184.34f, 0}, 3.6f, 21, {0, 30, 0}, false},
        {"fast, against the edges of its window", {340, 180, 0}, 60, 25, {0, 0, 0}, true},
        {"pitched up, above the drift's window", {60, 200, -70}, 10, 0, {10, -40, 5}, true},
        {"nose straight down", {270, 0, 30}, 15, 0, {0, 0, 0}, false},
    };
    const double uneven[] = {1.0 / 64, 1.0 / 50, 1.0 / 90, 1.0 / 61, 1.0 / 33};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* parent = nullptr;
        if (c.parentTurn != glm::vec3(0)) {
            parent = &engine().createObject(std::string("Parent ") + c.what);
            parent->transform().setEulerAngles(c.parentTurn);
        }
        KiteAiScript& r = addRival(std::string("R ") + c.what, {0, 0, 12}, parent);
        r.moveSpeed = c.moveSpeed;
        r.yawRange = c.yawRange;
        r.transform().setEulerAngles(c.start);
        if (parent) engine().goLive(r.sceneObject());
        r.transform().setPosition({100.0f + 40.0f * static_cast<float>(&c - cases), 0, 0});  // far from the string
        SceneObject& rivalBody = r.transform().child(0)->sceneObject();
        PlainRival plain{r.transform().rotation(), r.transform().eulerAngles().y};
        int drifting = 0, resting = 0;
        for (int i = 0; i < 64 * 60; ++i) {
            const double dt = c.unevenFrames ? uneven[i % 5] : kDt;
            float h = r.driftH();
            const float v = r.driftV();
            engine().frame(dt);
            plain.step(h, v, static_cast<float>(dt), c.moveSpeed, c.yawRange);
            ++(h == 0 && v == 0 ? resting : drifting);
            const glm::vec3 expected = plain.world * glm::vec3(0, 0, 12) + r.transform().position();
            const glm::vec3 at = rivalBody.transform().position();
            // The heading adds up every frame's rounding, both here and in the rival: over a minute the two may
            // part by a few millimetres at twelve metres, where a wrong rule parts them by far more at once.
            ASSERT_LT(glm::length(at - expected), 5e-3f) << "frame " << i;
            ASSERT_LT(glm::length(r.transform().rotation() * glm::vec3(0, 1, 0) - plain.world * glm::vec3(0, 1, 0)),
                      5e-4f)
                << "frame " << i;
        }
        EXPECT_GT(drifting, 64 * 10);
        EXPECT_GT(resting, 64 * 10);
    }
}

TEST_F(KiteAiScriptTest, AnEntangledRivalDrainsThreeTimesItsDamageAndStopsDrifting) {
    KiteAiScript& r = addRivalOnString();
    frames();
    ASSERT_TRUE(r.isinPeecha);
    const float life = kite->life;
    const glm::quat at = r.transform().rotation();
    frames(64 * 30);
    EXPECT_TRUE(r.isinPeecha);
    EXPECT_EQ(r.transform().rotation(), at);
    // The first drain lands in the frame after the kite marked it; 45 life a second from then on.
    EXPECT_NEAR(kite->life, std::max(0.0f, life - 45.0f * 3), 45.0f / 64 * 2) << "until the life is spent";
    EXPECT_TRUE(kite->isKiteCut);
}

// Hiding any rival releases the player's kite (and clears its cut); the entangled rival goes on draining,
// and the next string ray over it entangles the kite again.
TEST_F(KiteAiScriptTest, HidingAnyRivalReleasesThePlayer) {
    KiteAiScript& onString = addRivalOnString("A");
    KiteAiScript& elsewhere = addRival("B", {30, 30, 30});
    frames();
    ASSERT_TRUE(kite->isInPeecha);
    kite->isKiteCut = true;
    elsewhere.sceneObject().setActive(false);
    EXPECT_FALSE(kite->isInPeecha);
    EXPECT_FALSE(kite->isKiteCut);
    EXPECT_TRUE(elsewhere.dead());
    const float life = kite->life;
    frames();
    EXPECT_TRUE(kite->isInPeecha);
    EXPECT_TRUE(onString.isinPeecha);
    EXPECT_LT(kite->life, life);
    // A dead rival stays dead when shown again, and takes no damage.
    elsewhere.sceneObject().setActive(true);
    elsewhere.TakeDamage(1000);
    EXPECT_EQ(elsewhere.life, 100);
}

TEST_F(KiteAiScriptTest, OnLevelOneTheHintFollowsTheEntanglement) {
    SceneObject& hint = engine().createObject("HandPointer");
    hint.setActive(false);
    levelManager->handPointerImage = &hint;
    levelManager->levelPrefs = 1;
    addRivalOnString("A");
    KiteAiScript& other = addRival("B", {30, 30, 30});
    frames(2);
    EXPECT_TRUE(hint.activeSelf());
    other.sceneObject().setActive(false);
    EXPECT_FALSE(hint.activeSelf());
    frames();
    EXPECT_TRUE(hint.activeSelf());
    levelManager->levelPrefs = 2;
    hint.setActive(false);
    frames();
    EXPECT_FALSE(hint.activeSelf());
}

// The cut rival keeps draining for one second after its cut while the fight goes on, but its cut sound
// and vibration start once; it stays in the count until it is destroyed, and leaves the count in the
// first frame after.
TEST_F(KiteAiScriptTest, ACutRivalGoesOneSecondAfterItsFirstCut) {
    engine().installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
    SceneObject& sounds = engine().createObject("Audio");
    sounds.addComponent<AudioSource>();
    auto& audio = sounds.addComponent<AudioScript>();
    std::string error;
    audio.kiteCutSound = AudioClip::fromAsset("sounds/kite_cut.wav", error);
    ASSERT_TRUE(audio.kiteCutSound) << error;

    KiteAiScript& rival = addRivalOnString();
    rival.life = 0.2f;  // three fight frames at 5 a second
    kite->life = 1000;
    hold(keys::E);
    frames(2);
    ASSERT_TRUE(kite->fighting());
    EXPECT_EQ(spawn->enemyCount, 1);
    int fightFrames = 1;
    while (rival.life > 0) {
        frames();
        ++fightFrames;
    }
    EXPECT_EQ(fightFrames, 3);
    const Ref<SceneObject> rivalObject = &rival.sceneObject();
    const std::size_t playedAtCut = engine().service<Audio>().played().size();
    const int vibratedAtCut = engine().service<Device>().vibrationCount();
    EXPECT_EQ(playedAtCut, 1u);
    const float lifeAtCut = kite->life;
    frames(63);
    ASSERT_TRUE(rivalObject);
    EXPECT_EQ(spawn->enemyCount, 1);
    EXPECT_EQ(countText->text, "1");
    EXPECT_LT(kite->life, lifeAtCut);  // still draining: 45 lost, 20 regained a second
    EXPECT_EQ(engine().service<Audio>().played().size(), playedAtCut);
    EXPECT_EQ(engine().service<Device>().vibrationCount(), vibratedAtCut);
    EXPECT_EQ(vibratedAtCut, 1);
    frames();  // one second after the first cut: destroyed at the end of this frame
    EXPECT_FALSE(rivalObject);
    EXPECT_FALSE(kite->isInPeecha);
    frames();
    EXPECT_EQ(spawn->enemyCount, 0);
    EXPECT_EQ(countText->text, "0");
}

}  // namespace
}  // namespace sky

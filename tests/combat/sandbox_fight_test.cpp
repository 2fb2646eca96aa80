#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/EnemySpawnScript.h"
#include "combat/KiteAiScript.h"
#include "combat/KiteController.h"
#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/LineRenderer.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// The practice scene with its own designer values, flown the way a player flies it: the stick steers
/// the kite until its string lies across a rival, then the let-out key is held, or not.
class SandboxFightTest : public test::QuietSceneTest {
protected:
    void SetUp() override {
        QuietSceneTest::SetUp();
        ASSERT_TRUE(engine().service<SceneManager>().open("combat_sandbox")) << lastError();
        kite = KiteController::Instance();
        ASSERT_NE(kite, nullptr);
        string = kite->sceneObject().getComponentInChildren<LineRenderer>();
        ASSERT_NE(string, nullptr);
        ASSERT_EQ(engine().findAllActive<KiteAiScript>().size(), 3u);
    }
    static std::string lastError() {
        for (const LogLine& l : Log::get().since(0))
            if (l.error) return l.text;
        return "";
    }
    Input& input() { return engine().service<Input>(); }
    int rivalsLeft() { return EnemySpawnScript::instance->enemyCount; }

    /// Where the kite must be for its string to run through a rival's body: on the line from the
    /// string's far end through the body, at the kite's own depth. False when that is out of reach.
    bool catchPoint(const KiteAiScript& rival, glm::vec2& at) {
        const glm::vec3 far = string->getPosition(1);
        const glm::vec3 body = rival.transform().child(0)->position();
        const glm::vec3 k = kite->transform().position();
        if (body.z < far.z + 1 || body.z > k.z - 0.5f) return false;
        const float t = (k.z - far.z) / (body.z - far.z);
        at = glm::vec2(far) + (glm::vec2(body) - glm::vec2(far)) * t;
        return at.x > kite->minX + 0.5f && at.x < kite->maxX - 0.5f && at.y > kite->minY + 0.5f &&
               at.y < kite->maxY - 0.5f;
    }

    /// Plays up to `seconds` of game time at 60 frames a second. Free, the stick steers towards the
    /// nearest rival that can be caught; entangled, the stick rests and E is held when `letOut`.
    void play(bool letOut, double seconds) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames && rivalsLeft() > 0 && !kite->isKiteCut; ++i) {
            glm::vec2 steer(0);
            if (!kite->isInPeecha) {
                const glm::vec2 k(kite->transform().position());
                float best = std::numeric_limits<float>::infinity();
                for (KiteAiScript* r : engine().findAllActive<KiteAiScript>()) {
                    glm::vec2 at;
                    if (!r->dead() && catchPoint(*r, at) && glm::length(at - k) < best) {
                        best = glm::length(at - k);
                        steer = glm::clamp((at - k) / 0.4f, glm::vec2(-1), glm::vec2(1));
                    }
                }
            }
            input().setAxisOverride("Horizontal", steer.x);
            input().setAxisOverride("Vertical", steer.y);
            input().setKeyOverride(keys::E, letOut && kite->isInPeecha);
            step();
        }
        input().setAxisOverride("Horizontal", 0.0f);
        input().setAxisOverride("Vertical", 0.0f);
        input().setKeyOverride(keys::E, false);
    }

    KiteController* kite = nullptr;
    LineRenderer* string = nullptr;
};

TEST_F(SandboxFightTest, APlayerWhoLetsOutInTimeCutsAllThreeRivals) {
    EXPECT_EQ(rivalsLeft(), 0) << "nothing counted before the first frame";
    step();
    EXPECT_EQ(rivalsLeft(), 3);
    play(true, 120);
    EXPECT_EQ(rivalsLeft(), 0);
    EXPECT_FALSE(kite->isKiteCut);
    EXPECT_GT(kite->life, 0);
    step();
    EXPECT_EQ(engine().findAllActive<KiteAiScript>().size(), 0u);
    std::size_t cuts = 0;
    for (const PlayedSound& s : engine().service<Audio>().played()) cuts += s.clip == "kite_cut";
    EXPECT_EQ(cuts, 3u);  // one cut sound a rival
    EXPECT_EQ(engine().service<PreferenceStore>().getString("GameOver"), "");
}

TEST_F(SandboxFightTest, APlayerWhoNeverLetsOutIsCutAndTheLevelFails) {
    step();
    play(false, 60);
    ASSERT_TRUE(kite->isKiteCut);
    EXPECT_EQ(rivalsLeft(), 3);
    EXPECT_TRUE(engine().findActiveObject("LevelFailedSound"));
    EXPECT_FALSE(engine().findActiveObject("BackgroundSound"));
    stepSeconds(2.1);
    EXPECT_TRUE(engine().findActiveObject("LevelFailed"));
    EXPECT_EQ(engine().service<PreferenceStore>().getString("GameOver"), "LevelFailed");
    EXPECT_EQ(engine().service<PreferenceStore>().getInt("Earning"), 0);
    EXPECT_EQ(engine().time().timeScale, 0);
}

}  // namespace
}  // namespace sky

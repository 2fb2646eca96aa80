#include "level/LevelManagerScript.h"

#include <gtest/gtest.h>

#include "platform/prefs/PreferenceStore.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class LevelFailedTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneObject& root = engine().createObject("LevelManager");
        lm = &root.addComponent<LevelManagerScript>();
        failedSound = &engine().createObject("LevelFailedSound");
        failedSound->setActive(false);
        music = &engine().createObject("BackgroundSound");
        dialogue = &engine().createObject("LevelFailedDialogue");
        dialogue->setActive(false);
        result = &engine().createObject("GameOverScript");
        result->setActive(false);
        lm->levelFailedSound = failedSound;
        lm->backgroundSound = music;
        lm->levelFailedDialogue = dialogue;
        lm->gameOverScript = result;
        lm->gameOverPanelTime = 2;
    }
    PreferenceStore& prefs() { return engine().service<PreferenceStore>(); }

    LevelManagerScript* lm = nullptr;
    SceneObject* failedSound = nullptr;
    SceneObject* music = nullptr;
    SceneObject* dialogue = nullptr;
    SceneObject* result = nullptr;
};

TEST_F(LevelFailedTest, PublishesTheLastOneCreated) {
    EXPECT_EQ(LevelManagerScript::instance.get(), lm);
    auto& second = engine().createObject("Second").addComponent<LevelManagerScript>();
    EXPECT_EQ(LevelManagerScript::instance.get(), &second);
}

// The player's kite calls LevelFailed() in every frame after its cut; each call starts a routine and all of
// them end the same way, on real time even while the game is held still.
TEST_F(LevelFailedTest, RepeatedCallsEndLikeOneAfterThePanelTimeInRealSeconds) {
    prefs().setInt("Earning", 500);
    engine().setTimeScale(0);
    for (int i = 0; i < 5; ++i) {
        lm->LevelFailed();
        EXPECT_TRUE(failedSound->activeSelf());
        EXPECT_FALSE(music->activeSelf());
        step();
    }
    EXPECT_FALSE(result->activeSelf());
    EXPECT_EQ(prefs().getInt("Earning"), 500);
    step(114);  // 119 frames of 1/60 s: just short of 2 real seconds after the first call
    EXPECT_FALSE(dialogue->activeSelf());
    step(1);
    EXPECT_TRUE(dialogue->activeSelf());
    EXPECT_TRUE(result->activeSelf());
    EXPECT_EQ(engine().time().timeScale, 0);
    EXPECT_EQ(prefs().getInt("Earning"), 0);
    EXPECT_EQ(prefs().getString("GameOver"), "LevelFailed");
}

}  // namespace
}  // namespace sky

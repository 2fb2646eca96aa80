#include <gtest/gtest.h>

#include "combat/CombatFixture.h"
#include "level/LevelFixture.h"
#include "level/LevelManagerScript.h"
#include "platform/data/DataError.h"
#include "platform/data/SceneFile.h"
#include "platform/device/Device.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Text.h"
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

using test::LevelTest;

// Level 1 teaches first: the tutorial, whose OK brings the objective; every other level opens on the
// objective with the tutorial hidden. The objective names the level's own number of rivals.
TEST_F(LevelTest, TheBriefingOpensOnTheTutorialOnlyOnLevelOne) {
    struct Case {
        int level;
        bool tutorial, objective;
        const char* text;
    };
    for (const Case c : {Case{1, true, false, "Cut 1 Kites To Complete the Level"},
                         Case{2, false, true, "Cut 7 Kites To Complete the Level"},
                         Case{3, false, true, "Cut 1 Kites To Complete the Level"}}) {
        startLevel(c.level);
        EXPECT_EQ(lm().levelPrefs, c.level);
        EXPECT_EQ(shown("Canvas/TutorialPanel"), c.tutorial) << c.level;
        EXPECT_EQ(shown("Canvas/ObjectivePanel"), c.objective) << c.level;
        EXPECT_EQ(lm().objectiveText->text, c.text);
        EXPECT_EQ(EnemySpawnScript::instance->enemyCount, static_cast<int>(lm().levels[c.level - 1].kites.size()));
        EXPECT_TRUE(shown("Levels/Level0" + std::to_string(c.level)));
        EXPECT_FALSE(shown(c.level == 1 ? "Levels/Level02" : "Levels/Level01"));
        EXPECT_FALSE(shown("Canvas/PausePanel"));
        EXPECT_FALSE(shown("Canvas/PlayerControls"));
        EXPECT_EQ(timeScale(), 0);
    }
    // On level 1 the tutorial's OK brings the objective back every time, also after help during play.
    startLevel(1);
    lm().TutorialOkButton();
    EXPECT_TRUE(shown("Canvas/ObjectivePanel"));
    EXPECT_FLOAT_EQ(timeScale(), 1.1f);
    lm().objectiveOkButton();
    lm().HelpTutorialButton();
    EXPECT_EQ(timeScale(), 0);
    EXPECT_TRUE(shown("Canvas/TutorialPanel"));
    lm().TutorialOkButton();
    EXPECT_TRUE(shown("Canvas/ObjectivePanel"));
    step(3);
    EXPECT_FLOAT_EQ(timeScale(), 1.1f) << "play goes on at 1.1 until that objective's OK";
}

// Until the objective is confirmed every frame puts the time scale back to 0, whatever set it; its OK
// starts play at 1 with the controls shown. The chosen kite is the model shown and the chosen reel the
// string's material and width, the string keeping the scene's taper towards the hands.
TEST_F(LevelTest, TheGameIsHeldStillUntilTheObjectiveIsConfirmed) {
    start({{"Level", 2}, {"UnlockedLevel", 2}, {"Kite", 3}, {"Reel", 2}});
    EXPECT_FALSE(shown("PlayerKite/Kite01"));
    EXPECT_TRUE(shown("PlayerKite/Kite03"));
    const LineRenderer& dor = *at("PlayerKite/Dor").getComponent<LineRenderer>();
    EXPECT_EQ(dor.material.color, glm::vec4(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(dor.startWidth, 0.06f);
    EXPECT_FLOAT_EQ(dor.endWidth, 0.03f);
    for (float set : {1.0f, 1.1f, 3.0f}) {
        engine().setTimeScale(set);
        step();
        EXPECT_EQ(timeScale(), 0);
    }
    lm().TutorialOkButton();
    step();
    EXPECT_EQ(timeScale(), 0);
    lm().objectiveOkButton();
    EXPECT_TRUE(lm().isGameStart);
    EXPECT_TRUE(shown("Canvas/PlayerControls"));
    EXPECT_FALSE(shown("Canvas/ObjectivePanel"));
    step(5);
    EXPECT_EQ(timeScale(), 1);
}

// The win is seen in the first frame after the last rival has left the scene, not at its cut, and is
// paid once however long the count stays at 0; the log says so once.
TEST_F(LevelTest, TheWinIsSeenTheFrameAfterTheLastRivalGoesAndPaidOnce) {
    startLevel(2);
    lm().objectiveOkButton();
    const auto& rivals = lm().levels[1].kites;
    for (std::size_t i = 0; i + 1 < rivals.size(); ++i) engine().destroy(rivals[i]);
    step(2);
    EXPECT_FALSE(lm().levelcomplete);
    engine().destroy(rivals.back());
    step();  // the rival goes at the end of this frame
    EXPECT_FALSE(lm().levelcomplete);
    step();
    EXPECT_TRUE(lm().levelcomplete);
    stepSeconds(1.0 - 1.0 / 60 - 1e-6);
    EXPECT_FALSE(shown("Canvas/GameOverScript")) << "the result waits one real second";
    step();
    EXPECT_TRUE(shown("Canvas/GameOverScript"));
    EXPECT_TRUE(shown("Canvas/LevelComplete"));
    EXPECT_FALSE(shown("BackgroundSound"));
    step(120);
    EXPECT_EQ(prefs().getInt("TotalEarning"), 500);
    EXPECT_EQ(loggedCount("Level 2 won"), 1u);
    EXPECT_EQ(engine().routineCount(), 0u);
}

// A level without rivals is won on its first frame; LevelCompleted() wins from the scene, once.
TEST_F(LevelTest, AnEmptyLevelIsWonAtOnceAndLevelCompletedEndsItOnlyOnce) {
    startLevel(4);
    EXPECT_TRUE(lm().levelcomplete);
    lm().LevelCompleted();
    EXPECT_TRUE(logged("LevelCompleted: the level has ended already"));
    stepSeconds(1.1);
    EXPECT_EQ(loggedCount("Level 4 won"), 1u);
    EXPECT_EQ(prefs().getString("GameOver"), "LevelComplete");
}

// The kite calls LevelFailed() in every frame after its cut: the level is lost once (one routine, one
// write of the outcome), and the first of win and loss stands either way round.
TEST_F(LevelTest, ALevelEndsOnceTheFirstOfWinAndLossStands) {
    startLevel(2);
    lm().objectiveOkButton();
    for (int i = 0; i < 10; ++i) {
        lm().LevelFailed();
        lm().LevelFailed();
        step();
    }
    EXPECT_EQ(engine().routineCount(), 1u);
    EXPECT_TRUE(shown("LevelFailedSound"));
    EXPECT_FALSE(shown("BackgroundSound"));
    cutAll();  // the last rivals leave before the failure panel: the loss stands
    step(2);
    EXPECT_FALSE(lm().levelcomplete);
    stepSeconds(2);
    step();
    EXPECT_TRUE(shown("Canvas/LevelFailed"));
    EXPECT_FALSE(shown("Canvas/LevelComplete"));
    EXPECT_EQ(prefs().getString("GameOver"), "LevelFailed");
    EXPECT_EQ(prefs().getInt("TotalEarning"), 0);
    prefs().setString("GameOver", "seen");
    lm().LevelFailed();
    stepSeconds(3);
    EXPECT_EQ(prefs().getString("GameOver"), "seen") << "the outcome is written once";
    EXPECT_EQ(loggedCount("Level 2 lost"), 1u);
    EXPECT_EQ(timeScale(), 0);

    // Won first: a later failure changes nothing.
    startLevel(1);
    lm().objectiveOkButton();
    cutAll();
    step(2);
    lm().LevelFailed();
    EXPECT_FALSE(shown("LevelFailedSound"));
    stepSeconds(3);
    EXPECT_EQ(prefs().getString("GameOver"), "LevelComplete");
    EXPECT_EQ(prefs().getInt("TotalEarning"), 500);
    EXPECT_FALSE(logged("Level 1 lost"));
}

/// Reads both keys at the moment the result screen's object is shown.
class ShownProbe : public Component {
public:
    std::string gameOver;
    int earning = -1;

protected:
    void shown() override {
        gameOver = engine().service<PreferenceStore>().getString("GameOver");
        earning = engine().service<PreferenceStore>().getInt("Earning");
    }
};

TEST_F(LevelTest, BothKeysAreWrittenBeforeTheResultScreenIsShown) {
    for (bool winning : {true, false}) {
        startLevel(2);
        prefs().setInt("Earning", 77);
        prefs().setString("GameOver", "");
        auto& probe = at("Canvas/GameOverScript").addComponent<ShownProbe>();
        lm().objectiveOkButton();
        if (winning)
            cutAll();
        else
            lm().LevelFailed();
        stepSeconds(2.2);
        EXPECT_EQ(probe.gameOver, winning ? "LevelComplete" : "LevelFailed");
        EXPECT_EQ(probe.earning, winning ? 500 : 0);
    }
}

// Pause: nothing once the level is won or its result shows; during the loss's wait it silences and
// stills the game, and the result still comes on real time. Resume always continues at 1.
TEST_F(LevelTest, PauseDuringTheWinAndLossWaitsAndResumeFromBrisk) {
    startLevel(3);
    lm().objectiveOkButton();
    lm().HelpTutorialButton();
    lm().TutorialOkButton();
    EXPECT_FLOAT_EQ(timeScale(), 1.1f);
    lm().PauseButton();
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(timeScale(), 0);
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    lm().ResumeButton();
    EXPECT_EQ(volume(), 1);
    EXPECT_EQ(timeScale(), 1);
    EXPECT_FALSE(shown("Canvas/PausePanel"));

    cutAll();
    step(2);
    ASSERT_TRUE(lm().levelcomplete);
    lm().PauseButton();
    EXPECT_EQ(volume(), 1);
    EXPECT_FALSE(shown("Canvas/PausePanel"));

    startLevel(3);
    lm().objectiveOkButton();
    lm().LevelFailed();
    step();
    lm().PauseButton();
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    EXPECT_EQ(volume(), 0);
    stepSeconds(2);
    step();
    EXPECT_TRUE(shown("Canvas/GameOverScript"));
    EXPECT_TRUE(shown("Canvas/LevelFailed"));
    EXPECT_FALSE(shown("Canvas/PausePanel")) << "the result screen takes over from the pause panel";
    lm().ResumeButton();
    lm().PauseButton();
    EXPECT_FALSE(shown("Canvas/PausePanel"));
    EXPECT_EQ(volume(), 1);
}

// Every way out of a level puts the sound back on, from the pause panel as from the result screen.
TEST_F(LevelTest, LeavingALevelByAnyRouteRestoresTheVolume) {
    struct Case {
        const char* route;
        bool won;
        const char* scene;
    };
    for (const Case c : {Case{"RestartBtn", false, "GamePlay"}, Case{"Menu", false, "MainMenu"},
                         Case{"Next", true, "GamePlay"}, Case{"Restart", false, "GamePlay"},
                         Case{"mainMenu", false, "MainMenu"}, Case{"result Next", true, "GamePlay"}}) {
        startLevel(5);
        lm().objectiveOkButton();
        if (c.won) cutAll();
        lm().PauseButton();  // during the win's wait it does nothing, so pause first
        if (!c.won) {
            EXPECT_EQ(volume(), 0);
            lm().LevelFailed();
        }
        stepSeconds(2.2);
        ASSERT_TRUE(result()) << c.route;
        const std::string route = c.route;
        if (route == "RestartBtn") lm().RestartBtn();
        if (route == "Menu") lm().Menu();
        if (route == "Next") lm().Next();
        if (route == "Restart") result()->Restart();
        if (route == "mainMenu") result()->mainMenu();
        if (route == "result Next") result()->Next();
        EXPECT_EQ(volume(), 1) << c.route;
        EXPECT_TRUE(shown("Canvas/Loading")) << c.route;
        finishLoad();
        EXPECT_EQ(scenes().activeScene(), c.scene) << c.route;
        if (std::string(c.scene) == "GamePlay") {
            step();
            EXPECT_EQ(lm().levelPrefs, c.won ? 6 : 5) << c.route << ": restart keeps the level, next raises it";
        }
    }
}

// Next leads only out of a won level to an open one: after a loss, or at level 30, it shows no
// overlay and loads nothing.
TEST_F(LevelTest, NextNeverStrandsTheLoadingOverlayOverALevel) {
    struct Case {
        int level;
        bool won;
    };
    for (const Case c : {Case{30, true}, Case{7, false}}) {
        startLevel(c.level);
        lm().objectiveOkButton();
        if (c.won)
            cutAll();
        else
            lm().LevelFailed();
        stepSeconds(2.2);
        lm().Next();
        result()->Next();
        EXPECT_FALSE(shown("Canvas/Loading")) << c.level;
        EXPECT_FALSE(shown("Canvas/GameOverScript/Next")) << c.level;
        EXPECT_FALSE(scenes().loading());
        EXPECT_EQ(prefs().getInt("Level"), c.level);
    }
    // Before the level is won the in-level Next does nothing either.
    startLevel(8);
    lm().Next();
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_EQ(prefs().getInt("Level"), 8);
}

// Saved choices out of range (a fresh install's 0, a list that shrank) are logged once each and 1 is
// played; the corrected level is what the result screen and Next see.
TEST_F(LevelTest, OutOfRangeChoicesPlayTheFirstWithOneLogLineEach) {
    struct Case {
        int level, kite, reel;
    };
    for (const Case c : {Case{0, 0, 0}, Case{31, 4, 3}, Case{-5, -1, 99}}) {
        Log::get().clear();
        start({{"Level", c.level}, {"Kite", c.kite}, {"Reel", c.reel}});
        EXPECT_EQ(lm().levelPrefs, 1);
        EXPECT_EQ(lm().kitePrefs, 1);
        EXPECT_EQ(lm().reelPrefs, 1);
        EXPECT_EQ(prefs().getInt("Level"), 1);
        EXPECT_TRUE(shown("Levels/Level01"));
        EXPECT_TRUE(shown("PlayerKite/Kite01"));
        EXPECT_EQ(at("PlayerKite/Dor").getComponent<LineRenderer>()->material.color, glm::vec4(1, 0, 0, 1));
        EXPECT_EQ(loggedCount("\"Level\" is " + std::to_string(c.level) + ", not one of 1 to 30: 1 is used"), 1u);
        EXPECT_EQ(loggedCount("\"Kite\" is " + std::to_string(c.kite) + ", not one of 1 to 3: 1 is used"), 1u);
        EXPECT_EQ(loggedCount("\"Reel\" is " + std::to_string(c.reel) + ", not one of 1 to 2: 1 is used"), 1u);
    }
}

// A level manager with nothing wired (no levels, panels, texts, counter or sounds) logs what it skips,
// plays at once rather than wait for an OK that cannot be pressed, and ends the level without a crash.
TEST_F(LevelFailedTest, NothingWiredIsSkippedWithALogLine) {
    LevelManagerScript& bare = engine().createObject("Bare").addComponent<LevelManagerScript>();
    step();
    EXPECT_TRUE(bare.isGameStart);
    EXPECT_EQ(engine().time().timeScale, 1);
    for (const char* missing : {"levels", "kites", "reelMaterials", "pausePanel", "objectivePanel", "playerControls"})
        EXPECT_TRUE(logged("LevelManagerScript on Bare: no " + std::string(missing) + ", skipped")) << missing;
    EXPECT_TRUE(logged("No EnemySpawnScript in the scene: the level cannot be won by cutting kites"));
    bare.PauseButton();
    bare.ResumeButton();
    bare.HelpTutorialButton();
    bare.TutorialOkButton();
    bare.VibrateButton();
    EXPECT_TRUE(logged("Vibrate"));
    EXPECT_EQ(engine().service<Device>().vibrationCount(), 1);
    bare.LevelCompleted();
    stepSeconds(1.1);
    EXPECT_EQ(prefs().getString("GameOver"), "LevelComplete");
    EXPECT_TRUE(logged("LevelManagerScript on Bare: no gameOverScript, skipped"));
}

// A kite cut while still entangled is drained by its rival in every frame, and each drain calls the
// level's failure: the outcome is still written once and no routine piles up.
class EntangledCutTest : public test::CombatTest {};

TEST_F(EntangledCutTest, AKiteCutWhileEntangledLosesTheLevelOnce) {
    levelManager->gameOverPanelTime = 0.5f;
    levelManager->sceneObject().setActive(true);
    addRivalOnString();
    frames(2);
    ASSERT_TRUE(kite->isInPeecha);
    kite->life = 0;
    frames(2);
    ASSERT_TRUE(kite->isKiteCut);
    const std::size_t routines = engine().routineCount();
    frames(40);
    EXPECT_EQ(engine().routineCount(), routines - 1) << "the one failure routine has ended";
    PreferenceStore& store = engine().service<PreferenceStore>();
    EXPECT_EQ(store.getString("GameOver"), "LevelFailed");
    store.setString("GameOver", "seen");
    frames(64);
    EXPECT_TRUE(kite->isInPeecha);
    EXPECT_EQ(store.getString("GameOver"), "seen");
    EXPECT_EQ(loggedCount("Level 1 lost"), 1u);
}

// A level's rivals are stated once: every kite listed lies under its level's root and carries its marker,
// and every marker under the root is listed. Anything else is refused at load, naming the place.
TEST_F(LevelFailedTest, LevelDataThatMiscountsItsRivalsIsRefusedAtLoad) {
    struct Case {
        const char* kites;
        const char* problem;
    };
    const Case cases[] = {
        {R"(["L/A", "L/B"])", ""},
        {R"(["L/A"])", "/objects/1/components/0/levels/0/kites: level \"L\" holds 2 rival markers but lists 1 kites"},
        {R"(["L/A", "L/A"])", "/objects/1/components/0/levels/0/kites/0: rival \"L/A\" is listed twice"},
        {R"(["L/A", "L/B", "Elsewhere"])",
         "/objects/1/components/0/levels/0/kites/2: rival \"Elsewhere\" is not under the level's root \"L\""},
        {R"(["L/A", "L/Plain"])",
         "/objects/1/components/0/levels/0/kites/1: rival \"L/Plain\" carries no Enemy marker"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"objects": [
            {"name": "L", "active": false, "children": [
                {"name": "A", "components": [{"class": "Enemy"}]}, {"name": "B", "components": [{"class": "Enemy"}]},
                {"name": "Plain"}]},
            {"name": "M", "components": [{"class": "LevelManagerScript", "levels": [{"level": "L", "kites": )") +
                                 c.kites + R"(}]}]},
            {"name": "Elsewhere", "components": [{"class": "Enemy"}]}]})";
        std::string problem;
        try {
            buildSceneNow(engine(), std::make_shared<const JsonFile>(parseJson(text, "levels.json")),
                          cachedPrefabSource());
        } catch (const DataError& e) {
            problem = e.what();
        }
        if (*c.problem)
            EXPECT_EQ(problem, std::string("levels.json: ") + c.problem) << c.kites;
        else
            EXPECT_EQ(problem, "") << c.kites;
    }
}

}  // namespace
}  // namespace sky

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/LoadingTransition.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using Journal = std::vector<std::string>;

/// Writes each time its object is shown or hidden into the test's journal, so the order of a swap shows.
class ShownWatch : public Component {
public:
    Journal* journal = nullptr;

protected:
    void shown() override {
        if (journal) journal->push_back("show " + sceneObject().name());
    }
    void hidden() override {
        if (journal) journal->push_back("hide " + sceneObject().name());
    }
};

/// A screen as the owners carry it: the loading panel, two panel pairs, and one button per form.
/// It sits on its own script object, as the menu screens do, so a swap hides its owner midway.
class LoadingOwner : public Component {
public:
    Ref<SceneObject> loading;
    Ref<Slider> loadingbar;
    Ref<Text> loadingPercentageText;
    Ref<SceneObject> currentPanel, currentScript, nextPanel, nextScript, previousPanel, previousScript;

    void ChangeScene(const loading::SceneForm& form) {
        loading->setActive(true);
        startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, form));
    }
    void ChangePanel(loading::PanelForm form) {
        startRoutine(loading::panelTransition(loadingbar, loadingPercentageText, std::move(form)));
    }
};

class LoadingTransitionTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scenes().setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "loading");
        scenes().setLoadFrames(20);
        makeScreen(false);
    }
    SceneManager& scenes() { return engine().service<SceneManager>(); }

    /// A fresh screen in the current scene; `survive` keeps it through scene loads.
    void makeScreen(bool survive) {
        auto object = [&](const char* name, bool active) -> SceneObject& {
            SceneObject& o = engine().createObject(name);
            o.setSurvivesSceneLoads(survive);
            o.setActive(active);
            return o;
        };
        SceneObject& overlay = object("Loading", false);
        SceneObject& script = object("CurrentScript", true);
        owner = &script.addComponent<LoadingOwner>();
        owner->loading = &overlay;
        owner->currentScript = &script;
        owner->currentPanel = &object("CurrentPanel", true);
        owner->nextPanel = &object("NextPanel", false);
        owner->nextScript = &object("NextScript", false);
        owner->previousPanel = &object("PreviousPanel", false);
        owner->previousScript = &object("PreviousScript", false);
        for (Ref<SceneObject>* o : {&owner->loading, &owner->currentScript, &owner->currentPanel, &owner->nextPanel,
                                    &owner->nextScript, &owner->previousPanel, &owner->previousScript})
            (*o)->addComponent<ShownWatch>().journal = &journal;
        bar = &object("Bar", true).addComponent<Slider>();
        bar->maxValue = 100;
        bar->addListener([this](float v) { journal.push_back("bar " + std::to_string(static_cast<int>(v))); });
        text = &object("Percent", true).addComponent<Text>();
        owner->loadingbar = bar;
        owner->loadingPercentageText = text;
        journal.clear();
    }
    bool overlayShown() const { return owner->loading->activeSelf(); }

    Journal journal;
    Ref<LoadingOwner> owner;
    Ref<Slider> bar;
    Ref<Text> text;
};

struct ProgressRow {
    float progress;
    int shown;  ///< the number before the suffix
};
const ProgressRow kProgressRows[] = {{0, 0}, {0.25f, 28}, {0.5f, 56}, {0.8f, 89}, {0.9f, 100}, {1, 100}};

// The bar takes progress × 112 truncated and limits it to 100; the text is the bar's value read back, so
// 0.9 (100.8) and 1 (112) both read 100. In the routine, a load of 20 frames reaches progress k / 20 in its
// k-th frame; the press itself shows the first value at once.
TEST_F(LoadingTransitionTest, ProgressShowsAsTheBarValueWithItsSuffix) {
    for (const loading::SceneForm* form : {&loading::kLevelRestart, &loading::kLevelSelectionPlay}) {
        const std::string& suffix = form->suffix;
        for (const ProgressRow& r : kProgressRows) {
            bar->setValue(3);
            loading::showValue(bar.get(), text.get(), static_cast<float>(loading::barValueFor(r.progress)), suffix);
            EXPECT_EQ(text->text, std::to_string(r.shown) + suffix) << r.progress;
            EXPECT_EQ(bar->value(), static_cast<float>(r.shown)) << r.progress;
        }

        text->text.clear();
        owner->ChangeScene(*form);
        int frame = 0;
        for (const ProgressRow& r : kProgressRows) {
            if (r.progress >= 1) break;  // done: the new scene takes over instead
            const int target = static_cast<int>(r.progress * 20);
            step(target - frame);
            frame = target;
            EXPECT_EQ(text->text, std::to_string(r.shown) + suffix) << "frame " << frame << " of the load";
            EXPECT_TRUE(overlayShown());
        }
        step(20 - frame);
        ASSERT_EQ(scenes().activeScene(), "GamePlay");
        makeScreen(false);
    }
}

// The new scene replaces the old one, and with it the owner, the overlay and the routine, at the end of the
// frame in which the load is done; that frame no longer moves the bar.
TEST_F(LoadingTransitionTest, TheNewSceneTakesOverAtTheEndOfTheFrameItIsDone) {
    scenes().setLoadFrames(3);
    owner->ChangeScene(loading::kLevelNext);
    EXPECT_EQ(text->text, "0 %");
    step(2);
    EXPECT_EQ(text->text, "74 %");  // 2/3 × 112 = 74.7
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(scenes().activeScene(), "");
    EXPECT_EQ(engine().routineCount(), 1u);
    step();
    EXPECT_EQ(scenes().activeScene(), "GamePlay");
    EXPECT_NE(engine().findActiveObject("GamePlayRoot"), nullptr);
    EXPECT_FALSE(owner) << "the old scene is gone";
    EXPECT_EQ(engine().routineCount(), 0u);
}

// Each screen's scene change: its target, its suffix, whether it puts the time scale back to 1, and the game
// time it still waits after the load (reached only by an owner that outlives the switch).
TEST_F(LoadingTransitionTest, EachSceneFormLoadsItsTargetWithItsTimeScaleAndLastWait) {
    struct Row {
        const char* name;
        const loading::SceneForm* form;
        const char* target;
        const char* firstText;
        float timeScale;  ///< after the press, from 0.5 before it
        double gameSecondsAfter;
    };
    const Row rows[] = {
        {"level Next", &loading::kLevelNext, "GamePlay", "0 %", 1, 0},
        {"level Restart", &loading::kLevelRestart, "GamePlay", "0 %", 0.5f, 0},
        {"level Menu", &loading::kLevelMainMenu, "MainMenu", "0 %", 1, 1},
        {"result Restart/Next", &loading::kResultPlay, "GamePlay", "0 %", 0.5f, 0},
        {"result mainMenu", &loading::kResultMainMenu, "MainMenu", "0 %", 0.5f, 1},
        {"level selection", &loading::kLevelSelectionPlay, "GamePlay", "0%", 0.5f, 0},
    };
    makeScreen(true);
    scenes().setLoadFrames(2);
    for (const Row& r : rows) {
        engine().setTimeScale(0.5f);
        owner->ChangeScene(*r.form);
        EXPECT_EQ(text->text, r.firstText) << r.name;
        EXPECT_EQ(engine().time().timeScale, r.timeScale) << r.name;
        step(2);
        EXPECT_EQ(scenes().activeScene(), r.target) << r.name;
        EXPECT_TRUE(overlayShown()) << r.name << ": the scene form leaves the overlay to the new scene";
        const double realAfter = r.gameSecondsAfter / r.timeScale;
        if (realAfter > 0) {
            stepSeconds(realAfter * 0.9);
            EXPECT_EQ(engine().routineCount(), 1u) << r.name << ": still waiting";
            stepSeconds(realAfter * 0.2);
        }
        EXPECT_EQ(engine().routineCount(), 0u) << r.name;
    }
}

// A load that fails leaves no new scene to replace the overlay: the player gets the screen back, and the bar
// never claims the load went through. The scene manager's own error line says what was wrong.
TEST_F(LoadingTransitionTest, AFailedLoadTakesTheOverlayDownAndKeepsTheScene) {
    struct Row {
        const char* scene;
        int frames;  ///< until the failure is known
    };
    for (const Row& r : {Row{"Nowhere", 1}, Row{"../Secrets", 0}}) {
        scenes().setLoadFrames(3);
        owner->ChangeScene({r.scene, " %", false, 0});
        step(r.frames);
        EXPECT_FALSE(overlayShown()) << r.scene;
        EXPECT_EQ(engine().routineCount(), 0u) << r.scene;
        EXPECT_NE(text->text, "100 %") << r.scene;
        EXPECT_EQ(scenes().activeScene(), "") << r.scene;
        EXPECT_TRUE(owner) << r.scene;
        step();
        EXPECT_TRUE(owner) << r.scene << ": the current scene stays";
    }
    EXPECT_EQ(loggedCount("Scene \"Nowhere\" could not be loaded: " + scenes().sceneFile("Nowhere").string() +
                          ": /: no such file"),
              1u);
}

// A second press replaces the first load: the first routine bows out without touching the overlay.
TEST_F(LoadingTransitionTest, ANewerLoadKeepsTheOverlayUp) {
    scenes().setLoadFrames(3);
    owner->ChangeScene(loading::kLevelRestart);
    step();
    owner->ChangeScene(loading::kLevelMainMenu);
    step();
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(engine().routineCount(), 1u);
    step(2);
    EXPECT_EQ(scenes().activeScene(), "MainMenu");
}

// Each owner's panel change: what its button does before the routine, the frames of 1/60 s that pass behind
// the overlay, and the swap in its owner's order. Every one ends with the bar at 100, "100%" and the
// overlay hidden, although the owner's own object is hidden midway.
TEST_F(LoadingTransitionTest, EachPanelFormWaitsThenSwapsInItsOwnersOrder) {
    struct Row {
        const char* name;
        std::function<void(LoadingOwner&)> press;
        int framesBefore;
        Journal atPress;
        Journal atSwap;
    };
    auto saving = [this](const char* key) { return [this, key] { journal.push_back(std::string("write ") + key); }; };
    auto shopNext = [saving](const char* key) {
        return [saving, key](LoadingOwner& s) {
            s.loading->setActive(true);
            s.currentPanel->setActive(false);
            s.ChangePanel(loading::shopNext(s.loading, saving(key), s.currentScript, s.nextPanel, s.nextScript));
        };
    };
    auto shopBack = [](LoadingOwner& s) {
        s.currentPanel->setActive(false);
        s.loading->setActive(true);
        s.ChangePanel(loading::shopBack(s.previousScript, s.previousPanel, s.currentScript, s.currentPanel, s.loading));
    };
    const Row rows[] = {
        {"MainMenuScript.WaitForPlay",
         [](LoadingOwner& s) {
             s.loading->setActive(true);
             s.ChangePanel(
                 loading::mainMenuPlay(s.nextPanel, s.nextScript, s.currentPanel, s.currentScript, s.loading));
         },
         59,
         {"show Loading", "bar 100"},
         {"show NextPanel", "show NextScript", "hide CurrentPanel", "hide CurrentScript", "hide Loading"}},
        {"LevelSelectionScript.WaitforBack",
         [](LoadingOwner& s) {
             s.loading->setActive(true);
             s.ChangePanel(loading::levelSelectionBack(s.currentPanel, s.currentScript, s.previousPanel,
                                                       s.previousScript, s.loading));
         },
         0,
         {"show Loading"},
         {"hide CurrentPanel", "hide CurrentScript", "show PreviousPanel", "show PreviousScript", "hide Loading",
          "bar 100"}},
        {"KiteSelection.waitforNext",
         shopNext("Kite"),
         29,
         {"show Loading", "hide CurrentPanel"},
         {"hide Loading", "write Kite", "hide CurrentScript", "bar 100", "show NextPanel", "show NextScript"}},
        {"KiteSelection.waitforback",
         shopBack,
         29,
         {"hide CurrentPanel", "show Loading"},
         {"show PreviousScript", "show PreviousPanel", "bar 100", "hide CurrentScript", "hide Loading"}},
        {"ReelSelection.waitforNext",
         shopNext("Reel"),
         29,
         {"show Loading", "hide CurrentPanel"},
         {"hide Loading", "write Reel", "hide CurrentScript", "bar 100", "show NextPanel", "show NextScript"}},
        {"ReelSelection.waitforback",
         shopBack,
         29,
         {"hide CurrentPanel", "show Loading"},
         {"show PreviousScript", "show PreviousPanel", "bar 100", "hide CurrentScript", "hide Loading"}},
    };
    for (const Row& r : rows) {
        LoadingOwner& s = *owner;
        for (Ref<SceneObject>* o : {&s.currentPanel, &s.currentScript}) (*o)->setActive(true);
        for (Ref<SceneObject>* o : {&s.loading, &s.nextPanel, &s.nextScript, &s.previousPanel, &s.previousScript})
            (*o)->setActive(false);
        bar->setValue(3);
        text->text = "3%";
        journal.clear();

        r.press(s);
        EXPECT_EQ(journal, r.atPress) << r.name;
        const std::string waitingText = text->text;
        journal.clear();
        step(r.framesBefore);
        EXPECT_EQ(journal, Journal{}) << r.name << ": still waiting";
        EXPECT_EQ(text->text, waitingText) << r.name;
        step();
        EXPECT_EQ(journal, r.atSwap) << r.name;
        EXPECT_EQ(bar->value(), 100) << r.name;
        EXPECT_EQ(text->text, "100%") << r.name;
        EXPECT_FALSE(overlayShown()) << r.name;
        EXPECT_EQ(engine().routineCount(), 0u) << r.name;
    }
}

// The main menu's Play waits real time and runs out even while the game is held still; the shops wait game
// time, and the level selection's Back only waits for the next frame.
TEST_F(LoadingTransitionTest, PlayWaitsRealTimeAndTheShopsWaitGameTime) {
    struct Row {
        const char* name;
        std::function<loading::PanelForm(LoadingOwner&)> form;
        bool swapsAtTimeScaleZero;
    };
    const Row rows[] = {
        {"play",
         [](LoadingOwner& s) {
             return loading::mainMenuPlay(s.nextPanel, s.nextScript, s.currentPanel, s.currentScript, s.loading);
         },
         true},
        {"back",
         [](LoadingOwner& s) {
             return loading::levelSelectionBack(s.currentPanel, s.currentScript, s.previousPanel, s.previousScript,
                                                s.loading);
         },
         true},
        {"shop back",
         [](LoadingOwner& s) {
             return loading::shopBack(s.previousScript, s.previousPanel, s.currentScript, s.currentPanel, s.loading);
         },
         false},
    };
    engine().setTimeScale(0);
    for (const Row& r : rows) {
        makeScreen(false);
        owner->loading->setActive(true);
        owner->ChangePanel(r.form(*owner));
        stepSeconds(1.0);
        EXPECT_EQ(overlayShown(), !r.swapsAtTimeScaleZero) << r.name;
    }
}

}  // namespace
}  // namespace sky

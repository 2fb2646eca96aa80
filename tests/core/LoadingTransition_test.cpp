/*
 * Runs the loading transitions on a fixture screen and checks the bar, the text, the overlay and
 * the panels frame by frame. SetUp gives the SceneLoads service a starter that records the scene
 * name and returns a ScriptedLoad, so the tests decide how far a load has come. A press on
 * FixtureScreen shows the overlay and starts the routine; from then on the test changes the load
 * or the time scale and calls step(). Tests that press in a loop first reset what the last pass
 * left behind, or old values could satisfy the new checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LoadingTransition.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// A load whose progress the test sets by hand.
class ScriptedLoad : public SceneLoadHandle {
public:
    float p = 0;
    // Independent of p: a load at progress 1 that is not yet done still moves the bar, as the last
    // row of the scene form table needs.
    bool done = false;
    float progress() const override { return p; }
    bool isDone() const override { return done; }
};

/// A screen as the owners carry it: the loading panel, two panel pairs, and a button for each form.
class FixtureScreen : public Component {
public:
    Ref<SceneObject> loading;
    Ref<Slider> loadingbar;
    Ref<Text> loadingPercentageText;
    Ref<SceneObject> currentPanel, currentScript, nextPanel, nextScript, previousPanel, previousScript;
    std::vector<std::string> saved;  ///< what the shop's save step saw of the panels

    void SceneButton(const loading::SceneForm& form) {
        loading->setActive(true);
        startRoutine(loading::sceneTransition(loadingbar, loadingPercentageText, form));
    }
    void PanelButton(loading::PanelForm form) {
        loading->setActive(true);
        startRoutine(loading::panelTransition(loadingbar, loadingPercentageText, std::move(form)));
    }
};

class LoadingTransitionTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        load = std::make_shared<ScriptedLoad>();
        // The same handle answers each start, so p and done steer all running routines at once.
        engine().service<SceneLoads>().setStarter([this](Engine&, const std::string& scene) {
            started.push_back(scene);
            return load;
        });
        SceneObject& o = engine().createObject("Screen");
        screen = &o.addComponent<FixtureScreen>();
        screen->loading = &engine().createObject("Loading");
        screen->loading->setActive(false);
        SceneObject& barObj = engine().createObject("Bar");
        bar = &barObj.addComponent<Slider>();
        bar->minValue = 0;
        bar->maxValue = 100;
        text = &engine().createObject("Percent").addComponent<Text>();
        screen->loadingbar = bar;
        screen->loadingPercentageText = text;
        for (auto [field, name] : {std::pair{&screen->currentPanel, "CurrentPanel"},
                                   {&screen->currentScript, "CurrentScript"}, {&screen->nextPanel, "NextPanel"},
                                   {&screen->nextScript, "NextScript"}, {&screen->previousPanel, "PreviousPanel"},
                                   {&screen->previousScript, "PreviousScript"}}) {
            SceneObject& p = engine().createObject(name);
            *field = &p;
        }
        for (auto* p : {&screen->nextPanel, &screen->nextScript, &screen->previousPanel, &screen->previousScript})
            (*p)->setActive(false);
    }
    bool shown(const Ref<SceneObject>& o) { return o->activeSelf(); }

    std::shared_ptr<ScriptedLoad> load;
    std::vector<std::string> started;
    FixtureScreen* screen = nullptr;
    Slider* bar = nullptr;
    Text* text = nullptr;
};

TEST(LoadingBarValue, ProgressTimesHundredTwelveTruncated) {
    struct Case {
        float progress;
        int value;
    };
    // 0.8 × 112 = 89.6 is cut to 89. Progress 1 gives 112 here because the limit of 100 belongs to
    // the bar, not to this function.
    for (const Case& c : {Case{0, 0}, {0.25f, 28}, {0.5f, 56}, {0.8f, 89}, {0.9f, 100}, {1, 112}, {-0.0f, 0}})
        EXPECT_EQ(loading::barValueFor(c.progress), c.value) << c.progress;
}

// Progress against both texts after the number; the bar limits 100.8 and 112 to 100, so the text never
// shows more than 100. The bar and text move in the frame of the press, then once a frame.
TEST_F(LoadingTransitionTest, SceneFormShowsTheBarValueWithItsSuffix) {
    struct Case {
        float progress;
        const char* withSpace;
        const char* bare;
    };
    const Case cases[] = {{0, "0 %", "0%"},       {0.25f, "28 %", "28%"}, {0.5f, "56 %", "56%"},
                          {0.8f, "89 %", "89%"}, {0.9f, "100 %", "100%"}, {1, "100 %", "100%"}};
    for (const loading::SceneForm* form : {&loading::kLevelRestart, &loading::kLevelSelectionPlay}) {
        const bool spaced = form->suffix == " %";
        load->p = 0.5f;
        // The first pass leaves the shared handle done; without this reset the second form would
        // find its load finished at the press.
        load->done = false;
        text->text.clear();
        screen->SceneButton(*form);
        EXPECT_TRUE(shown(screen->loading));
        EXPECT_EQ(text->text, spaced ? "56 %" : "56%") << "in the frame of the press";
        for (const Case& c : cases) {
            // Progress may fall: it is 0.5 at the press and 0 in the first row, and the text must
            // follow it back down.
            load->p = c.progress;
            step();
            EXPECT_EQ(text->text, spaced ? c.withSpace : c.bare) << c.progress;
            EXPECT_LE(bar->value(), 100);
        }
        load->done = true;
        load->p = 1;
        // No row produces 7. With p at 1, a routine that still wrote the bar would put it at 100.
        bar->setValue(7);
        step();
        EXPECT_EQ(bar->value(), 7) << "a finished load moves the bar no more";
        EXPECT_TRUE(shown(screen->loading)) << "the new scene replaces the overlay";
    }
    EXPECT_EQ(started, (std::vector<std::string>{"GamePlay", "GamePlay"}));
}

TEST_F(LoadingTransitionTest, LevelFormsSetTheTimeScaleFirstAndTheMenuFormsWaitASecondAfterTheLoad) {
    EXPECT_EQ(loading::kLevelNext.target, "GamePlay");
    EXPECT_EQ(loading::kResultMainMenu.target, "MainMenu");
    // Starting from 0 shows which form touches the scale: Restart leaves it alone, the menu form
    // sets it to 1 at the press, before a frame is stepped.
    engine().setTimeScale(0);
    screen->SceneButton(loading::kLevelRestart);
    EXPECT_EQ(engine().time().timeScale, 0);
    screen->SceneButton(loading::kLevelMainMenu);
    EXPECT_EQ(engine().time().timeScale, 1);
    EXPECT_EQ(started.back(), "MainMenu");
    // Counts both routines. The shared done flag finishes both loads in the next frame, after
    // which only the menu form has a wait left.
    const std::size_t before = engine().routineCount();
    load->done = true;
    step();
    EXPECT_EQ(engine().routineCount(), before - 1) << "restart ends once the load is done";
    // One second is 60 frames of 1/60 s: 59 frames after the load are still short of it, and two
    // more make 61/60 s, a frame past the end.
    step(59);
    EXPECT_EQ(engine().routineCount(), before - 1) << "the menu form still waits";
    step(2);
    EXPECT_EQ(engine().routineCount(), before - 2);
}

// Every panel form ends with the bar at 100, the text "100%" and the overlay hidden, after its own
// wait, in its owner's order.
TEST_F(LoadingTransitionTest, PanelFormsEndFullWithTheOverlayHidden) {
    struct Case {
        const char* name;
        std::function<loading::PanelForm()> form;
        int framesBefore;  ///< frames of 1/60 s during which nothing is swapped yet
        bool fullDuringWait;
    };
    FixtureScreen& s = *screen;
    // framesBefore is one less than the wait, since the loop steps once more for the swap: 59 + 1
    // = 60 frames is one second, 29 + 1 = 30 is half a second, and 0 + 1 is simply the next frame.
    const Case cases[] = {
        {"play", [&] { return loading::mainMenuPlay(s.nextPanel, s.nextScript, s.currentPanel, s.currentScript, s.loading); }, 59, true},
        {"back", [&] { return loading::levelSelectionBack(s.currentPanel, s.currentScript, s.previousPanel, s.previousScript, s.loading); }, 0, false},
        {"shop next", [&] {
             return loading::shopNext(s.loading, [&] { s.saved.push_back(shown(s.loading) ? "overlay up" : "overlay down"); },
                                      s.currentScript, s.nextPanel, s.nextScript);
         }, 29, false},
        {"shop back", [&] { return loading::shopBack(s.previousScript, s.previousPanel, s.currentScript, s.currentPanel, s.loading); }, 29, false},
    };
    for (const Case& c : cases) {
        // The case before hid the current script and showed another pair, and it left the bar
        // full. Panels, bar and text are therefore put back, so that a 100 at the end must come
        // from this form.
        for (auto* p : {&s.currentPanel, &s.currentScript}) (*p)->setActive(true);
        for (auto* p : {&s.nextPanel, &s.nextScript, &s.previousPanel, &s.previousScript}) (*p)->setActive(false);
        bar->setValue(3);
        text->text = "3%";
        s.PanelButton(c.form());
        EXPECT_EQ(text->text, c.fullDuringWait ? "100%" : "3%") << c.name;
        step(c.framesBefore);
        EXPECT_TRUE(shown(s.loading)) << c.name << ": still waiting";
        EXPECT_TRUE(shown(s.currentScript)) << c.name;
        step();
        EXPECT_FALSE(shown(s.loading)) << c.name;
        EXPECT_EQ(bar->value(), 100) << c.name;
        EXPECT_EQ(text->text, "100%") << c.name;
        EXPECT_FALSE(shown(s.currentScript)) << c.name;
        // The case name picks the pair to check: "back" and "shop back" show the previous pair,
        // "play" and "shop next" the next one.
        const bool forward = std::string(c.name).find("back") == std::string::npos;
        EXPECT_EQ(shown(forward ? s.nextPanel : s.previousPanel), true) << c.name;
        EXPECT_EQ(shown(forward ? s.nextScript : s.previousScript), true) << c.name;
    }
    EXPECT_EQ(s.saved, std::vector<std::string>{"overlay down"}) << "the shop saves after hiding the overlay";
}

// The main menu's Play waits real time: it runs out even while the game is held still.
TEST_F(LoadingTransitionTest, PlayWaitsRealTimeAndTheShopsWaitGameTime) {
    engine().setTimeScale(0);
    FixtureScreen& s = *screen;
    s.PanelButton(loading::mainMenuPlay(s.nextPanel, s.nextScript, s.currentPanel, s.currentScript, s.loading));
    step(60);
    EXPECT_FALSE(shown(s.loading));
    s.PanelButton(loading::shopBack(s.previousScript, s.previousPanel, s.currentScript, s.currentPanel, s.loading));
    // 120 frames are two real seconds, four times the shop's half second, yet at scale 0 no game
    // time passes. PanelButton has shown the overlay again, so this check does not see what Play
    // left.
    step(120);
    EXPECT_TRUE(shown(s.loading));
}

}  // namespace
}  // namespace sky

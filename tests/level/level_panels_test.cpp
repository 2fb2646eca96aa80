#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "level/FinalGameOver.h"
#include "level/LevelManagerScript.h"
#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Display.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// The level's panels as tools/scenegen/gameplay_ui.py writes them (its preview scene), pressed as a player
/// presses them on a 16:9 laptop, a 20:9 phone and a small 16:9 window.
class LevelPanelsTest : public test::QuietSceneTest {
protected:
    void SetUp() override {
        QuietSceneTest::SetUp();
        engine().service<SceneManager>().setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "level");
    }
    void open(int width, int height, int level) {
        Display& d = engine().service<Display>();
        d.width = d.windowWidth = width;
        d.height = d.windowHeight = height;
        engine().service<PreferenceStore>().setInt("Level", level);
        ASSERT_TRUE(engine().service<SceneManager>().open("LevelUi"));
        step();
    }
    Ui& ui() { return engine().service<Ui>(); }
    bool shown(std::string_view path) {
        SceneObject* o = engine().findByPath(path);
        return o && o->shown();
    }
    /// Presses a button the way a finger does; it must be on screen, uncovered and big enough to hit.
    void press(const std::string& path) {
        SceneObject* o = engine().findByPath(path);
        ASSERT_NE(o, nullptr) << path;
        Button* b = o->getComponent<Button>();
        ASSERT_NE(b, nullptr) << path;
        stepSeconds(0.35);  // as a player waits for a card to grow in
        ui().refresh();
        const Rect r = b->pressArea();
        const glm::vec2 screen = ui().screenSize();
        EXPECT_GE(r.x, 0) << path;
        EXPECT_GE(r.y, 0) << path;
        EXPECT_LE(r.x + r.width, screen.x) << path;
        EXPECT_LE(r.y + r.height, screen.y) << path;
        // About 7 mm on a phone held sideways: a thumb's tip.
        EXPECT_GE(std::min(r.width, r.height), 0.09f * screen.y) << path;
        const PressResult pressed = ui().pressButton(*b);
        EXPECT_TRUE(pressed) << pressed.reason;
    }
    LevelManagerScript& lm() { return *LevelManagerScript::instance.get(); }

    /// What a player sees on the result card, top to bottom: the shown rows, blocks and buttons of its box
    /// (screen rects, each with whatever shows of its children), leaving out anything under a fully faded
    /// canvas group or wholly behind a shown button.
    std::vector<std::pair<std::string, Rect>> resultCardItems() {
        ui().refresh();
        std::vector<std::pair<std::string, Rect>> items;
        SceneObject* box = engine().findByPath("Canvas/ResultScreen/Box");
        buttons_.clear();
        for (Transform* c : box->transform().children())
            if (c->sceneObject().shown() && c->sceneObject().getComponent<Button>())
                buttons_.push_back(c->sceneObject().getComponent<RectTransform>()->screenRect());
        for (Transform* c : box->transform().children()) {
            SceneObject& o = c->sceneObject();
            Rect r;
            if (seen(o, r)) items.emplace_back(o.name(), r);
        }
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.second.y > b.second.y; });
        return items;
    }
    std::vector<Rect> buttons_;
    /// Grows r by what shows of o and its children; false when nothing does.
    bool seen(SceneObject& o, Rect& r) {
        const CanvasGroup* g = o.getComponent<CanvasGroup>();
        if (!o.shown() || (g && g->alpha <= 0)) return false;
        bool any = false;
        const Rect own = o.getComponent<RectTransform>()->screenRect();
        const bool behindAButton =
            !o.getComponent<Button>() && std::any_of(buttons_.begin(), buttons_.end(), [&](const Rect& b) {
                return b.contains(own.min()) && b.contains(own.max());
            });
        if (o.getComponent<Graphic>() && !behindAButton) {
            r = r.empty() ? own : Rect::fromMinMax(glm::min(r.min(), own.min()), glm::max(r.max(), own.max()));
            any = true;
        }
        for (Transform* c : o.transform().children()) any = seen(c->sceneObject(), r) || any;
        return any;
    }
};

TEST_F(LevelPanelsTest, EveryPanelIsReachedAndLeftByItsOwnButtonsAtEverySize) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{1280, 720}, Size{2400, 1080}, Size{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        open(s.w, s.h, 1);
        ASSERT_TRUE(shown("Canvas/TutorialPanel"));
        press("Canvas/TutorialPanel/Box/Ok");
        ASSERT_TRUE(shown("Canvas/ObjectivePanel"));
        press("Canvas/ObjectivePanel/Box/Ok");
        EXPECT_TRUE(lm().isGameStart);
        press("Canvas/HelpButton");
        ASSERT_TRUE(shown("Canvas/TutorialPanel"));
        press("Canvas/TutorialPanel/Box/Ok");
        press("Canvas/ObjectivePanel/Box/Ok");
        press("Canvas/PauseButton");
        ASSERT_TRUE(shown("Canvas/PausePanel"));
        press("Canvas/PausePanel/Box/Vibrate");
        press("Canvas/PausePanel/Box/Resume");
        EXPECT_FALSE(shown("Canvas/PausePanel"));
        EXPECT_EQ(engine().time().timeScale, 1);

        lm().LevelCompleted();
        stepSeconds(1.1);
        step();
        ASSERT_TRUE(shown("Canvas/ResultScreen"));
        EXPECT_TRUE(shown("Canvas/ResultScreen/LevelComplete"));
        for (const char* row : {"EarningBar", "KitesBar", "ScoreBar", "Next", "Restart", "Menu"})
            EXPECT_TRUE(shown(std::string("Canvas/ResultScreen/Box/") + row)) << row;
        // The rating request covers the result until it is answered.
        engine().findByPath("Canvas/ResultScreen/RateUs")->setActive(true);
        EXPECT_NE(ui().pressRefusal(*engine().findByPath("Canvas/ResultScreen/Box/Next")->getComponent<Button>()), "");
        press("Canvas/ResultScreen/RateUs/Box/Later");
        press("Canvas/ResultScreen/Box/Next");
        EXPECT_TRUE(shown("Canvas/Loading"));
        EXPECT_EQ(engine().service<PreferenceStore>().getInt("Level"), 2);
    }
}

TEST_F(LevelPanelsTest, ALostLevelOffersRestartAndMenuButNoNext) {
    open(1280, 720, 2);
    ASSERT_TRUE(shown("Canvas/ObjectivePanel"));
    EXPECT_EQ(engine().findByPath("Canvas/ObjectivePanel/Box/ObjectiveText")->getComponent<Text>()->text,
              "Cut 5 Kites To Complete the Level");
    press("Canvas/ObjectivePanel/Box/Ok");
    lm().LevelFailed();
    stepSeconds(2.1);
    step();
    EXPECT_TRUE(shown("Canvas/ResultScreen/LevelFailed"));
    EXPECT_TRUE(shown("Canvas/ResultScreen/Box/Failed"));
    EXPECT_FALSE(shown("Canvas/ResultScreen/Box/Next"));
    EXPECT_FALSE(shown("Canvas/ResultScreen/Box/ScoreBar"));
    press("Canvas/ResultScreen/Box/Restart");
    EXPECT_TRUE(shown("Canvas/Loading"));
}

TEST_F(LevelPanelsTest, BothResultCardsAreFilledFromTopToBottomWithNothingOverlapping) {
    struct Case {
        int w, h;
        bool won;
        int level;
    };
    // The last level is won without a Next to follow.
    for (const Case c : {Case{1280, 720, true, 2}, Case{1280, 720, false, 2}, Case{2400, 1080, true, 2},
                         Case{2400, 1080, false, 2}, Case{1280, 720, true, 30}, Case{2400, 1080, true, 30}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.won ? " won" : " lost") + " level " +
                     std::to_string(c.level));
        engine().service<PreferenceStore>().setInt("RateUs", 1);
        open(c.w, c.h, c.level);
        press("Canvas/ObjectivePanel/Box/Ok");
        if (c.won)
            lm().LevelCompleted();
        else
            lm().LevelFailed();
        stepSeconds(2.5);
        step();
        ASSERT_TRUE(shown("Canvas/ResultScreen"));
        const auto items = resultCardItems();
        ASSERT_GE(items.size(), 4u);
        const Rect box = engine().findByPath("Canvas/ResultScreen/Box")->getComponent<RectTransform>()->screenRect();
        // A band with nothing in it taller than one row means a row or a button is missing there.
        const float row = items.front().second.height;
        float above = box.y + box.height;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& [name, r] = items[i];
            SCOPED_TRACE(name);
            EXPECT_LT(above - (r.y + r.height), row);
            for (std::size_t j = i + 1; j < items.size(); ++j)
                EXPECT_TRUE(r.intersect(items[j].second).empty()) << "over " << items[j].first;
            above = std::min(above, r.y);
        }
        EXPECT_LT(above - box.y, row);
    }
}

}  // namespace
}  // namespace sky

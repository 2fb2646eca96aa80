#include <gtest/gtest.h>

#include "menus/LevelSelectionScript.h"
#include "menus/MenuSceneTest.h"
#include "platform/anim/PopInTween.h"

namespace sky {
namespace {

constexpr const char* kPanel = "Canvas/LevelSelectionPanel";

class LevelSelectionTest : public test::MenuSceneTest {
protected:
    /// The menu scene with the level selection on screen, entered as from the reel shop.
    void openLevelSelection() {
        openMenu();
        object("Canvas/MainMenuPanel")->setActive(false);
        object("MainMenuScript")->setActive(false);
        object(kPanel)->setActive(true);
        object("LevelSelectionScript")->setActive(true);
        screen = object("LevelSelectionScript")->getComponent<LevelSelectionScript>();
        step();
    }
    bool lockShown(int level) const {
        return shown(std::string(kPanel) + "/Levels/Level" + (level < 10 ? "0" : "") + std::to_string(level) + "/Lock");
    }
    std::string levelButton(int level) const {
        return std::string(kPanel) + "/Levels/Level" + (level < 10 ? "0" : "") + std::to_string(level);
    }
    /// Runs frames until a scene load under way is done (or nothing loads).
    void settle() {
        for (int i = 0; i < 20 && scenes().loading(); ++i) step();
        step();
    }

    LevelSelectionScript* screen = nullptr;
};

TEST_F(LevelSelectionTest, FreshInstallOpensLevelOneOnlyAndALockedChoiceLoadsNothing) {
    openLevelSelection();
    EXPECT_EQ(prefs().getInt("UnlockedLevel"), 1);
    EXPECT_FALSE(lockShown(1));
    for (int level = 2; level <= 30; ++level) EXPECT_TRUE(lockShown(level)) << level;

    press(levelButton(2));
    EXPECT_EQ(prefs().getInt("Level"), 2);  // written before the lock test
    EXPECT_TRUE(shown("Canvas/LockLevelPanel"));
    EXPECT_TRUE(object("Canvas/LockLevelPanel/Box")->getComponent<PopInTween>()->isPlaying());
    EXPECT_FALSE(shown("Canvas/Loading"));
    settle();
    EXPECT_EQ(scenes().activeScene(), "MainMenu");
    press("Canvas/LockLevelPanel/Box/OkButton");
    EXPECT_FALSE(shown("Canvas/LockLevelPanel"));

    press(levelButton(1));
    EXPECT_TRUE(shown("Canvas/Loading"));
    settle();
    EXPECT_EQ(scenes().activeScene(), "GamePlay");
    EXPECT_EQ(prefs().getInt("Level"), 1);
}

// After level 30 is won "UnlockedLevel" is 31: every mark comes off and the last level starts.
TEST_F(LevelSelectionTest, ThirtyOneUnlockedHidesEveryMarkAndStartsLevelThirty) {
    prefs().setInt("UnlockedLevel", 31);
    openLevelSelection();
    for (int level = 1; level <= 30; ++level) EXPECT_FALSE(lockShown(level)) << level;
    EXPECT_EQ(prefs().getInt("UnlockedLevel"), 31);
    press(levelButton(30));
    settle();
    EXPECT_EQ(scenes().activeScene(), "GamePlay");
    EXPECT_EQ(prefs().getInt("Level"), 30);
}

// Only the number of a level with a button starts anything; any other text is one log line and changes nothing.
TEST_F(LevelSelectionTest, LoadLevelRefusesAnythingButALevelNumber) {
    openLevelSelection();
    prefs().setInt("Level", 7);
    for (const char* text : {"0", "-1", "31", "", "abc", "3x", " 3", "+3", "2.5", "99999999999"}) {
        const std::size_t lines = Log::get().size();
        const std::size_t clicksBefore = clicks();
        screen->LoadLevel(text);
        EXPECT_EQ(Log::get().size(), lines + 1) << '"' << text << '"';
        EXPECT_TRUE(
            logged(std::string("LoadLevel: \"") + text + "\" is not a level number from 1 to 30; nothing is loaded"))
            << text;
        EXPECT_EQ(prefs().getInt("Level"), 7) << text;
        EXPECT_EQ(clicks(), clicksBefore) << text;
        EXPECT_FALSE(shown("Canvas/LockLevelPanel")) << text;
        EXPECT_FALSE(shown("Canvas/Loading")) << text;
        EXPECT_FALSE(scenes().loading()) << text;
    }
    screen->LoadLevel("01");
    EXPECT_TRUE(logged("1"));
    EXPECT_EQ(prefs().getInt("Level"), 1);
    EXPECT_TRUE(shown("Canvas/Loading"));
}

// The developer's unlock opens one more level per press with no upper bound; the marks stay until the screen is
// shown again, but the level starts at once.
TEST_F(LevelSelectionTest, UnlockButtonOpensTheNextLevelAtOnceAndItsMarkOnTheNextVisit) {
    openLevelSelection();
    screen->Unlocklevelbutton();
    EXPECT_EQ(prefs().getInt("UnlockedLevel"), 2);
    EXPECT_EQ(screen->unlockLevelNum, 2);
    EXPECT_TRUE(lockShown(2));
    object("LevelSelectionScript")->setActive(false);
    object("LevelSelectionScript")->setActive(true);
    EXPECT_FALSE(lockShown(2));

    prefs().setInt("UnlockedLevel", 40);
    screen->Unlocklevelbutton();
    EXPECT_EQ(prefs().getInt("UnlockedLevel"), 41);
    screen->levelNum = 3;
    screen->Selectlevel();
    EXPECT_EQ(prefs().getInt("Level"), 3);
    EXPECT_FALSE(shown("Canvas/LockLevelPanel"));
    EXPECT_TRUE(shown("Canvas/Loading"));
}

// Back asks for an interstitial and reaches the reel shop one frame after the press, with the cover down.
TEST_F(LevelSelectionTest, BackReachesTheReelShopOneFrameLater) {
    adService();
    openLevelSelection();
    press(std::string(kPanel) + "/BackButton");
    EXPECT_TRUE(logged("Back"));
    EXPECT_TRUE(logged("Interstitial is not ready yet"));
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_TRUE(shown(kPanel));
    step();
    EXPECT_FALSE(shown(kPanel));
    EXPECT_FALSE(shown("LevelSelectionScript"));
    EXPECT_TRUE(shown("Canvas/ReelShopPanel"));
    EXPECT_TRUE(shown("ReelShopScript"));
    EXPECT_FALSE(shown("Canvas/Loading"));
}

// A scene whose list of level buttons falls short of the thirty levels, or holds a button without its lock mark,
// is told at load; the screen offers what it has and never reads past it.
TEST_F(LevelSelectionTest, AShortOrBrokenButtonListIsADataErrorAtLoad) {
    SceneObject& root = engine().createObject("Levels");
    root.setActive(false);
    auto& s = root.addComponent<LevelSelectionScript>();
    SceneObject& one = engine().createObject("One", &root);
    one.addComponent<Button>();
    engine().createObject("Lock", &one);
    SceneObject& two = engine().createObject("Two", &root);
    s.levelButton = {Ref<Button>(one.getComponent<Button>()), Ref<Button>(&two.addComponent<Button>())};
    prefs().setInt("UnlockedLevel", 30);
    root.setActive(true);
    EXPECT_TRUE(
        logged("LevelSelectionScript on Levels: levelButton holds 2 buttons for 30 levels; the levels past "
               "them cannot be chosen"));
    EXPECT_TRUE(
        logged("LevelSelectionScript on Levels: levelButton/1 (Levels/Two) has no lock mark as its first "
               "child"));
    EXPECT_FALSE(engine().findByPath("Levels/One/Lock")->activeSelf());
    s.LoadLevel("3");
    EXPECT_TRUE(logged("LoadLevel: \"3\" is not a level number from 1 to 2; nothing is loaded"));
    EXPECT_EQ(prefs().getInt("Level"), 0);
}

}  // namespace
}  // namespace sky

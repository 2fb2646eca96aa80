#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "app/Driver.h"
#include "autoplay/Autoplayer.h"
#include "menus/MainMenuScript.h"
#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "shop/KiteSelection.h"
#include "shop/ReelSelection.h"
#include "support/EngineFixture.h"
#include "support/UntilWithin.h"

namespace sky {
namespace {

using nlohmann::json;

/// A new player's first session, driven as QA would drive the game binary: the real scenes in build order, an
/// empty data folder, every step a press of an on-screen button. Ads are turned off so that no full-screen ad
/// holds the game up between two presses; the level itself is flown by the autoplayer, through the stick and keys.
class FrontEndToLevelTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A new run of the app: what a session before this one in the same process left in the class-wide values
        // starts over (the kite shop would open on the kite that session last showed).
        MainMenuScript::isfirsttimeplay = false;
        KiteSelection::activeObjectIdx = ReelSelection::activeObjectIdx = 0;
        Log::get().setEcho(false);
        char tmpl[] = "/tmp/skycut-front-end-XXXXXX";
        data_ = ::mkdtemp(tmpl);
        ASSERT_TRUE(engine().service<PreferenceStore>().open(data_));
        engine().installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
        driver_ = std::make_unique<app::Driver>(engine());
        for (const char* kind : {"all", "secondary.interstitial", "secondary.rewarded"})
            ok(json{{"cmd", "ads"}, {"kind", kind}, {"preset", "fail"}});
        ASSERT_TRUE(engine().service<SceneManager>().openFirstScene());
    }
    void TearDown() override {
        driver_.reset();
        EngineTest::TearDown();
        Log::get().setEcho(true);
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }

    /// Sends one command; fails the test (with the answer) unless it worked.
    json ok(const json& cmd) {
        const json a = json::parse(driver_->handle(cmd.dump()));
        EXPECT_EQ(a.value("ok", false), true) << cmd.dump() << "\n  -> " << a.dump();
        return a;
    }
    void press(const std::string& path) { ok({{"cmd", "press"}, {"path", path}}); }
    void untilShown(const std::string& path, int limit = 600) {
        ok({{"cmd", "until"}, {"path", path}, {"field", "shown"}, {"equals", true}, {"limit", limit}});
    }
    /// As untilShown, across a scene load: bounded in real time, since its files are read on a worker thread.
    void untilShownAfterLoad(const std::string& path) {
        const json a = test::untilWithin(*driver_, {{"path", path}, {"field", "shown"}, {"equals", true}});
        EXPECT_EQ(a.value("ok", false), true) << path << "\n  -> " << a.dump();
    }
    std::string scene() { return ok({{"cmd", "scene"}})["scene"]; }
    int pref(const std::string& key) { return engine().service<PreferenceStore>().getInt(key); }
    /// Whether the object at `path` shows; a missing one fails the test (and does not end the run).
    bool shownAt(const std::string& path) {
        const SceneObject* o = engine().findByPath(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        return o && o->shown();
    }

    /// Through the briefing of the level on screen, then flown by the autoplayer until the result screen shows.
    void winTheLevel() {
        ok({{"cmd", "frames"}, {"n", 30}});  // the briefing pops in
        if (SceneObject* tutorial = engine().findByPath("Canvas/TutorialPanel"); tutorial && tutorial->shown())
            press("Canvas/TutorialPanel/Box/Ok");
        untilShown("Canvas/ObjectivePanel/Box/Ok");
        ok({{"cmd", "frames"}, {"n", 30}});
        press("Canvas/ObjectivePanel/Box/Ok");
        Autoplayer player(engine());
        SceneObject* result = engine().findByPath("Canvas/ResultScreen");
        ASSERT_NE(result, nullptr);
        for (int frame = 0; frame < 150 * 60 && !result->shown(); ++frame) {
            player.act();
            ok({{"cmd", "frames"}, {"n", 1}});
        }
        player.release();
        ASSERT_TRUE(result->shown()) << "level " << pref("Level") << " not won within 150 s";
        ok({{"cmd", "frames"}, {"n", 40}});  // the result screen pays out and pops in
    }

    std::filesystem::path data_;
    std::unique_ptr<app::Driver> driver_;
};

TEST_F(FrontEndToLevelTest, ANewPlayerWinsLevelOneAndFliesTheKiteBoughtWithTheWinnings) {
    // Splash, then the main menu three seconds later, then the chain of screens into level 1.
    EXPECT_EQ(scene(), "Splash");
    untilShown("Canvas/MainMenuPanel", 400);
    EXPECT_EQ(scene(), "MainMenu");
    press("Canvas/MainMenuPanel/PlayButton");
    untilShown("Canvas/KiteShopPanel", 120);
    press("Canvas/KiteShopPanel/NextButton");
    untilShown("Canvas/ReelShopPanel", 120);
    press("Canvas/ReelShopPanel/NextButton");
    untilShown("Canvas/LevelSelectionPanel", 120);
    EXPECT_EQ(pref("Kite"), 1);
    EXPECT_EQ(pref("Reel"), 1);
    press("Canvas/LevelSelectionPanel/Levels/Level01");
    untilShownAfterLoad("LevelManager");
    ok({{"cmd", "frames"}, {"n", 2}});
    EXPECT_EQ(scene(), "GamePlay");
    EXPECT_EQ(pref("Level"), 1);
    EXPECT_TRUE(shownAt("PlayerKite/Body/Kite01"));

    // Level 1 won: 500 paid, level 2 open; Menu goes back to the main menu scene.
    winTheLevel();
    EXPECT_EQ(pref("TotalEarning"), 500);
    EXPECT_EQ(pref("UnlockedLevel"), 2);
    untilShown("Canvas/ResultScreen/Box/Menu", 300);
    press("Canvas/ResultScreen/Box/Menu");
    untilShownAfterLoad("Canvas/MainMenuPanel");
    EXPECT_EQ(scene(), "MainMenu");

    // The kite shop: kite 2 costs no more than the winnings; buy it and fly it.
    press("Canvas/MainMenuPanel/KitesButton");
    untilShown("Canvas/KiteShopPanel", 10);
    ok({{"cmd", "frames"}, {"n", 2}});  // the shop's first frame puts kite 1 on show
    press("Canvas/KiteShopPanel/RightButton");
    ok({{"cmd", "frames"}, {"n", 2}});
    press("Canvas/KiteShopPanel/NextButton");  // a locked kite: the buy dialog
    untilShown("Canvas/KiteShopPanel/UnlockDialog/Box/YesButton", 30);
    ok({{"cmd", "frames"}, {"n", 30}});  // it pops in
    press("Canvas/KiteShopPanel/UnlockDialog/Box/YesButton");
    EXPECT_EQ(pref("Kite2"), 1);
    EXPECT_LT(pref("TotalEarning"), 500);
    ok({{"cmd", "frames"}, {"n", 2}});
    press("Canvas/KiteShopPanel/NextButton");
    untilShown("Canvas/ReelShopPanel", 120);
    EXPECT_EQ(pref("Kite"), 2);
    press("Canvas/ReelShopPanel/NextButton");
    untilShown("Canvas/LevelSelectionPanel", 120);
    press("Canvas/LevelSelectionPanel/Levels/Level02");
    untilShownAfterLoad("LevelManager");
    EXPECT_EQ(pref("Level"), 2);
    ok({{"cmd", "frames"}, {"n", 2}});
    EXPECT_TRUE(shownAt("PlayerKite/Body/Kite02"));
    EXPECT_FALSE(shownAt("PlayerKite/Body/Kite01"));
}

}  // namespace
}  // namespace sky

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Driver.h"
#include "autoplay/Autoplayer.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/EngineFixture.h"
#include "support/UntilWithin.h"

namespace sky {
namespace {

using nlohmann::json;

/// The real "GamePlay" on an empty data folder, driven line by line as a QA script drives it; the kite is
/// flown through the stick and E by the autoplayer, the buttons pressed through a finger's route.
class GamePlayDriveTest : public test::QuietSceneTest {
protected:
    void SetUp() override {
        QuietSceneTest::SetUp();
        char tmpl[] = "/tmp/skycut-level-drive-XXXXXX";
        data_ = ::mkdtemp(tmpl);
        ASSERT_TRUE(engine().service<PreferenceStore>().open(data_));
        driver_ = std::make_unique<app::Driver>(engine());
    }
    void TearDown() override {
        driver_.reset();
        QuietSceneTest::TearDown();
        std::filesystem::remove_all(data_);
    }
    /// One command; it must answer ok.
    json send(const json& cmd) {
        const json a = json::parse(driver_->handle(cmd.dump()));
        EXPECT_EQ(a.value("ok", false), true) << cmd.dump() << " -> " << a.dump();
        return a;
    }
    json get(const std::string& path, const std::string& field) {
        return send({{"cmd", "get"}, {"path", path}, {"field", field}})["value"];
    }
    void pressWhenShown(const std::string& path) {
        send({{"cmd", "until"}, {"path", path}, {"field", "shown"}, {"equals", true}, {"limit", 600}});
        send({{"cmd", "seconds"}, {"s", 0.5}});  // the card grows in first
        send({{"cmd", "press"}, {"path", path}});
    }

    std::filesystem::path data_;
    std::unique_ptr<app::Driver> driver_;
};

TEST_F(GamePlayDriveTest, AFreshPlayerWinsLevelOneByInputAndNextOpensLevelTwo) {
    EXPECT_EQ(send({{"cmd", "prefs"}})["prefs"], json::object()) << "an empty data folder";
    send({{"cmd", "scene"}, {"load", "GamePlay"}});
    send({{"cmd", "frames"}, {"n", 2}});
    EXPECT_EQ(send({{"cmd", "time"}})["timeScale"], 0) << "held still behind the briefing";
    pressWhenShown("Canvas/TutorialPanel/Box/Ok");
    EXPECT_EQ(send({{"cmd", "text"}, {"path", "Canvas/ObjectivePanel/Box/ObjectiveText"}})["text"],
              "Cut 1 Kites To Complete the Level");
    pressWhenShown("Canvas/ObjectivePanel/Box/Ok");
    EXPECT_EQ(get("Canvas/PlayerControls", "shown"), true);

    // Fly and fight as a player: the stick and E, one frame at a time, for at most two minutes of play.
    Autoplayer player(engine());
    bool won = false;
    for (int frame = 0; frame < 120 * 60 && !won; ++frame) {
        player.act();
        send({{"cmd", "frames"}, {"n", 1}});
        if (frame % 30 == 0)
            won = send({{"cmd", "get"}, {"class", "LevelManagerScript"}, {"field", "levelcomplete"}})["value"] == true;
    }
    player.release();
    ASSERT_TRUE(won) << "level 1 not won within two minutes";
    EXPECT_EQ(send({{"cmd", "get"}, {"class", "KiteController"}, {"field", "isKiteCut"}})["value"], false);

    pressWhenShown("Canvas/ResultScreen/Box/Next");
    // Level 2 is a new load of the scene, whose files are read on a worker thread: bounded in real time.
    const json next =
        test::untilWithin(*driver_, {{"class", "LevelManagerScript"}, {"field", "levelPrefs"}, {"equals", 2}});
    EXPECT_EQ(next.value("ok", false), true) << next.dump();
    send({{"cmd", "frames"}, {"n", 2}});
    EXPECT_EQ(send({{"cmd", "scene"}})["scene"], "GamePlay");
    const json prefs = send({{"cmd", "prefs"}})["prefs"];
    EXPECT_EQ(prefs["TotalEarning"], 500);
    EXPECT_EQ(prefs["UnlockedLevel"], 2);
    EXPECT_EQ(prefs["Level"], 2);
    EXPECT_EQ(get("Canvas/ObjectivePanel", "shown"), true) << "level 2 opens on its objective";
    EXPECT_EQ(get("Canvas/ResultScreen", "shown"), false);
    EXPECT_EQ(get("Canvas/Loading", "shown"), false);
    EXPECT_TRUE(Log::get().contains("Level 1 won"));
}

}  // namespace
}  // namespace sky

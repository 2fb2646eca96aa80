#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "ads/AdsPluginScript.h"
#include "menus/MainMenuScript.h"
#include "platform/ads/AdNetworks.h"
#include "platform/audio/Audio.h"
#include "platform/data/AssetPath.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky::test {

/// The game's own front-end scenes on a fresh install: the real Splash and MainMenu, and a stand-in "GamePlay"
/// (the loading tests' small fixture) so that starting a level has somewhere to go. Ads answer at once.
class MenuSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MainMenuScript::isfirsttimeplay = false;  // a new run of the app
        ASSERT_FALSE(net().set("all", "preset", "instant"));
        folder_ =
            std::filesystem::temp_directory_path() / ("skycut-menus-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        for (const char* scene : {"Splash", "MainMenu"})
            std::filesystem::copy_file(assetPath("scenes") / (std::string(scene) + ".json"),
                                       folder_ / (std::string(scene) + ".json"));
        std::filesystem::copy_file(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "loading" / "GamePlay.json",
                                   folder_ / "GamePlay.json");
        scenes().setSceneFolder(folder_);
        scenes().setLoadFrames(4);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    SceneManager& scenes() { return engine().service<SceneManager>(); }
    PreferenceStore& prefs() { return engine().service<PreferenceStore>(); }
    ads::AdNetworks& net() { return engine().service<ads::AdNetworks>(); }
    Audio& audio() { return engine().service<Audio>(); }

    /// The ad service as the splash holds it: made first, surviving every scene after.
    AdsPluginScript& adService() {
        auto& s = engine().createObject("AdsService").addComponent<AdsPluginScript>();
        step();
        return s;
    }
    /// Opens the main menu as the splash does, and lets it run its first frame.
    void openMenu() {
        ASSERT_TRUE(scenes().open("MainMenu"));
        step();
    }

    SceneObject* object(const std::string& path) const { return engine_->findByPath(path); }
    bool shown(const std::string& path) const {
        SceneObject* o = object(path);
        return o && o->shown();
    }
    /// Presses a button as a finger would; fails the test with the reason when it cannot be pressed.
    void press(const std::string& path) {
        step();  // laid out
        const PressResult r = engine().service<Ui>().pressButton(path);
        ASSERT_TRUE(r.pressed) << path << ": " << r.reason;
    }
    std::size_t clicks() const {
        std::size_t n = 0;
        for (const PlayedSound& s : engine_->service<Audio>().played()) n += s.clip == "click";
        return n;
    }

    std::filesystem::path folder_;
};

}  // namespace sky::test

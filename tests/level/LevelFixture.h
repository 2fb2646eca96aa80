#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "combat/EnemySpawnScript.h"
#include "level/FinalGameOver.h"
#include "level/LevelManagerScript.h"
#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/EngineFixture.h"

namespace sky::test {

/// The cut-down level scene of tests/fixtures/level: thirty levels of bare rival markers (level 1 has one,
/// level 2 seven, level 4 none), three kite models, two reels, the briefing, pause and result panels, and
/// a "MainMenu" beside it, so that the level's ways out really load.
class LevelTest : public QuietSceneTest {
protected:
    void SetUp() override {
        QuietSceneTest::SetUp();
        scenes().setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "level");
        scenes().setLoadFrames(3);
    }

    SceneManager& scenes() { return engine().service<SceneManager>(); }
    PreferenceStore& prefs() { return engine().service<PreferenceStore>(); }
    LevelManagerScript& lm() { return *LevelManagerScript::instance.get(); }
    FinalGameOver* result() {
        SceneObject* o = engine().findByPath("Canvas/GameOverScript");
        return o ? o->getComponent<FinalGameOver>() : nullptr;
    }
    SceneObject& at(std::string_view path) {
        SceneObject* o = engine().findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool shown(std::string_view path) { return at(path).shown(); }
    float volume() { return engine().service<Audio>().globalVolume(); }
    float timeScale() { return engine().time().timeScale; }

    /// Saved progress as the level finds it, then the scene and its first frame (the set-up steps).
    void start(std::initializer_list<std::pair<const char*, int>> saved) {
        for (auto [key, value] : saved) prefs().setInt(key, value);
        ASSERT_TRUE(scenes().open("GamePlay"));
        step();
    }
    void startLevel(int level) { start({{"Level", level}, {"UnlockedLevel", level}}); }
    /// Cuts every rival of the level being played (they leave at the end of this frame).
    void cutAll() {
        for (const Ref<SceneObject>& kite : lm().levels[static_cast<std::size_t>(lm().levelPrefs - 1)].kites)
            if (kite) engine().destroy(kite);
    }
    /// Wins the level in play and lets the result screen run its first steps.
    void win() {
        lm().objectiveOkButton();
        cutAll();
        step(2);  // the rivals leave at the end of the first frame; the second sees the count at 0
        stepSeconds(1.0);
        step(2);
    }
    /// Runs frames until a scene load under way has taken over.
    void finishLoad() {
        for (int i = 0; i < 20 && scenes().loading(); ++i) step();
        step();
    }
};

}  // namespace sky::test

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/StartUp.h"
#include "core/SaveKeys.h"
#include "level/LevelManagerScript.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Display.h"
#include "scenery/Skyline.h"
#include "support/EngineFixture.h"

namespace sky {

namespace {

class StartUpTest : public test::QuietSceneTest {
protected:
    /// Every object of the scene by path, with whether it is shown, in tree order.
    std::vector<std::string> tree() {
        std::vector<std::string> out;
        auto walk = [&out](auto& self, SceneObject& o) -> void {
            out.push_back(o.path() + (o.shown() ? " shown" : " hidden"));
            for (Transform* c : o.transform().children()) self(self, c->sceneObject());
        };
        for (SceneObject* r : engine().roots()) walk(walk, *r);
        return out;
    }
};

// A start that draws builds its first scene on a worker while the window comes up. Opened afterwards it is the
// scene an open from scratch makes, with its shown city built already and the sound device taken over or let go.
TEST_F(StartUpTest, AFirstScenePreparedMeanwhileOpensAsTheSameScene) {
    engine_.reset();
    engine_ = std::make_unique<Engine>(1234);
    engine().service<Display>().hasGl = true;  // a run that draws; nothing is drawn here
    std::future<void> prepared = app::prepareStartMeanwhile(engine(), "MainMenu");
    prepared.get();
    installSilentAudio();  // lets the device opened meanwhile go
    ASSERT_TRUE(engine().service<SceneManager>().open("MainMenu"));
    const std::vector<Skyline*> cities = engine().findAllActive<Skyline>();
    ASSERT_FALSE(cities.empty());
    for (Skyline* city : cities) EXPECT_TRUE(city->mesh) << "built while the window came up";
    const std::vector<std::string> preparedTree = tree();
    ASSERT_FALSE(preparedTree.empty());

    engine_.reset();
    engine_ = std::make_unique<Engine>(1234);
    installSilentAudio();
    ASSERT_TRUE(engine().service<SceneManager>().open("MainMenu"));
    EXPECT_EQ(tree(), preparedTree);
}

// A level's city is the largest thing its first frame draws: the start builds the city of the saved level while
// the window comes up, and no other level's, whatever the saved level says.
TEST_F(StartUpTest, AStartIntoALevelBuildsTheCityOfTheSavedLevelAlone) {
    struct Case {
        int saved;
        std::size_t built;  ///< the level whose city is built, from 1
    };
    for (const Case& c : {Case{3, 3}, Case{0, 1}, Case{99, 1}}) {
        SCOPED_TRACE(c.saved);
        engine_.reset();
        engine_ = std::make_unique<Engine>(1234);
        engine().service<Display>().hasGl = true;  // a run that draws; nothing is drawn here
        auto store = std::make_unique<PreferenceStore>();
        store->setInt(SaveKeys::kLevel, c.saved);
        std::promise<std::unique_ptr<PreferenceStore>> opened;
        opened.set_value(std::move(store));
        app::prepareStartMeanwhile(engine(), "GamePlay", opened.get_future()).get();
        installSilentAudio();
        ASSERT_TRUE(engine().findService<PreferenceStore>()) << "the saved progress is installed";
        ASSERT_TRUE(engine().service<SceneManager>().open("GamePlay"));
        LevelManagerScript* manager = LevelManagerScript::instance.get();
        ASSERT_TRUE(manager);
        ASSERT_GE(manager->levels.size(), 3u);
        for (std::size_t i = 0; i < manager->levels.size(); ++i) {
            const Skyline* city = manager->levels[i].level->getComponentInChildren<Skyline>(true);
            ASSERT_TRUE(city) << "level " << i + 1;
            EXPECT_EQ(city->built(), i + 1 == c.built) << "level " << i + 1;
        }
    }
}

// A run without drawing shows its level and plays it without building any city at all.
TEST_F(StartUpTest, ALevelPlayedWithoutDrawingBuildsNoCity) {
    engine().service<PreferenceStore>().setInt(SaveKeys::kLevel, 3);
    ASSERT_TRUE(engine().service<SceneManager>().open("GamePlay"));
    step(3);
    LevelManagerScript* manager = LevelManagerScript::instance.get();
    ASSERT_TRUE(manager);
    ASSERT_GE(manager->levels.size(), 3u);
    EXPECT_TRUE(manager->levels[2].level->shown());
    for (std::size_t i = 0; i < manager->levels.size(); ++i)
        EXPECT_FALSE(manager->levels[i].level->getComponentInChildren<Skyline>(true)->built()) << "level " << i + 1;
}

}  // namespace

}  // namespace sky

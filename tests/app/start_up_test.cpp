#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/StartUp.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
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

}  // namespace

}  // namespace sky

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/WorkerPool.h"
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

// Background work posted around a start's first frame waits until that frame is drawn (the next one begins).
TEST_F(StartUpTest, BackgroundWorkWaitsOutTheFirstFrame) {
    app::holdBackgroundThroughNextFrame(engine());
    std::atomic<bool> ran{false};
    std::promise<void> done;
    WorkerPool::shared().post([&ran, &done] {
        ran = true;
        done.set_value();
    });
    engine().frame(1.0 / 60);
    EXPECT_FALSE(ran.load()) << "ran during the first frame";
    engine().frame(1.0 / 60);
    // Far beyond what the job takes; only a hold never let go reaches it.
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace

}  // namespace sky

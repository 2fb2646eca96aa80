/*
 * Runs a small scene without a window: three pivot objects each carry a drifting component and a
 * child body, and a plain loop steps the engine at a fixed 60 frames per second. A routine on each
 * pivot sets the drift values that its update turns into rotation, so the two share only those
 * fields. Body positions and the clock are printed once stepping ends.
 */
#include "app/HeadlessDemo.h"

#include <cstdio>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky::app {

namespace {

/// A rival that wanders: a routine picks a drift, holds it, then rests, and the kite turns accordingly.
class DemoDrifter : public Component {
public:
    float degreesPerSecond = 40;

protected:
    void firstRun() override { startRoutine(drift()); }
    void update() override {
        // Scaling by the frame's delta keeps the turn independent of frame rate: a drift value of
        // 1 held for 1.5 s turns 40 * 1.5 = 60 degrees.
        transform().rotate({v_ * degreesPerSecond * time().delta, h_ * degreesPerSecond * time().delta, 0}, Space::World);
    }
    Routine drift() {
        for (;;) {
            h_ = random().range(-1.0f, 1.0f);
            v_ = random().range(-1.0f, 1.0f);
            logInfo(sceneObject().name() + " drifts (" + std::to_string(h_) + ", " + std::to_string(v_) + ")");
            co_await gameSeconds(1.5);
            h_ = v_ = 0;
            logInfo(sceneObject().name() + " rests");
            co_await gameSeconds(1.0);
        }
    }

private:
    float h_ = 0, v_ = 0;
};

}  // namespace

int runHeadlessDemo(int seconds) {
    Engine engine(7);
    for (const char* name : {"Rival Red", "Rival Green", "Rival Blue"}) {
        SceneObject& pivot = engine.createObject(name);
        pivot.addComponent<DemoDrifter>();
        // The body sits 20 units out from its pivot, so turning the pivot swings it along a
        // sphere; the report below relies on it being child 0.
        engine.createObject("Body", &pivot).transform().setLocalPosition({0, 0, 20});
    }
    engine.callAfter(seconds - 0.5, [] { logInfo("The wind drops."); });
    const int frames = seconds * 60;
    for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60.0);
    for (SceneObject* r : engine.roots()) {
        const glm::vec3 p = r->transform().child(0)->position();
        std::printf("%s body at (%.2f, %.2f, %.2f)\n", r->name().c_str(), p.x, p.y, p.z);
    }
    std::printf("%llu frames, %.2f s of game time\n", static_cast<unsigned long long>(engine.time().frameCount),
                engine.time().time);
    return 0;
}

}  // namespace sky::app

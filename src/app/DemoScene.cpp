/*
 * Opens the rooftop demo through the scene manager and returns its result.
 */
#include "app/DemoScene.h"

#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"

namespace sky::app {

bool buildRooftopDemo(Engine& engine) {
    return engine.service<SceneManager>().open("RooftopDemo");
}

}  // namespace sky::app

#include "app/DemoScene.h"

#include "platform/engine/Engine.h"

namespace sky::app {

void buildRooftopDemo(Engine& engine) { engine.createObject("Main Camera"); }

}  // namespace sky::app

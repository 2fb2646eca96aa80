#pragma once

namespace sky {
class Engine;
}

namespace sky::app {

/// Opens the rooftop demo sky (assets/scenes/RooftopDemo.json) at once, e.g. as the backdrop of a scene
/// built in code on top of it. False when the file cannot be read (the log says why).
bool buildRooftopDemo(Engine& engine);

}  // namespace sky::app

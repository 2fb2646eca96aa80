#pragma once

namespace sky {
class Engine;
}

namespace sky::app {

/// The rooftop city at late afternoon: the player's kite on its string, four rivals drifting over it.
void buildRooftopDemo(Engine& engine);

}  // namespace sky::app

#pragma once

namespace sky {
class Engine;
}

namespace sky::app {

/// The interface over the rooftop demo: a menu panel with texts, a volume slider and buttons, a
/// pop-in dialog, the health bar, the on-screen stick with the E and Q keys, and an immediate-mode
/// button.
void buildInterfaceDemo(Engine& engine);

}  // namespace sky::app

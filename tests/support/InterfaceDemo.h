#pragma once

namespace sky {
class Engine;
}

namespace sky::test {

/// A test screen of the interface pieces over the rooftop sky (assets/scenes/RooftopDemo.json): a menu panel
/// with texts, a volume slider and buttons, a pop-in dialog, the health bar, the on-screen stick with the E
/// and Q keys, and an immediate-mode button.
void buildInterfaceDemo(Engine& engine);

}  // namespace sky::test

#pragma once
#include <glm/vec2.hpp>
#include <variant>

namespace sky {

/// Buttons of a game pad, by position (the south face button is the one under the right thumb).
enum class PadButton { South, East, West, North, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight };
enum class PadAxis { LeftX, LeftY };

/// Platform-neutral input, as a backend (or a test) hands it to the input layer.
namespace input {
/// A key went down or up (codes from keys::, letters lower case). Repeats of a held key are ignored.
struct Key {
    int code = 0;
    bool down = false;
};
/// A game pad stick axis in [-1, 1]; y is positive up.
struct PadStick {
    PadAxis axis = PadAxis::LeftX;
    float value = 0;
};
struct PadPress {
    PadButton button = PadButton::South;
    bool down = false;
};
/// The game pad went away: its stick and buttons let go.
struct PadLost {};
/// A mouse button or a finger. Positions are drawable pixels, origin bottom-left. Each finger has its
/// own id; the mouse is kMouse.
struct PointerDown {
    int id = 0;
    glm::vec2 position{0};
};
struct PointerMove {
    int id = 0;
    glm::vec2 position{0};
};
struct PointerUp {
    int id = 0;
    glm::vec2 position{0};
};
/// The window lost focus: every key, button and pointer lets go.
struct FocusLost {};
constexpr int kMouse = -1;
}  // namespace input

using InputEvent = std::variant<input::Key, input::PadStick, input::PadPress, input::PadLost, input::PointerDown,
                                input::PointerMove, input::PointerUp, input::FocusLost>;

}  // namespace sky

#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <map>

union SDL_Event;
struct _SDL_GameController;

namespace sky {

class Input;
class SdlWindow;

/// Turns the desktop window's SDL events into the input layer's events: keys, the game pad (opened
/// when it is plugged in, let go when it goes away), the mouse and fingers in drawable pixels with
/// the origin at the bottom-left, and focus loss. Mouse events that SDL makes up from touches are
/// dropped, so a finger is not counted twice.
class SdlInput {
public:
    explicit SdlInput(Input& input) : input_(input) {}
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// drawable: the GL drawable in pixels; window: the window in points (mouse coordinates).
    void handle(const SDL_Event& event, glm::ivec2 drawable, glm::ivec2 window);

    /// Opens the game pads that are already plugged in (call once SDL's game controller part is up).
    void openPads();

    /// Takes every event `window` reads from now on until this bridge goes, sized by the window's drawable and
    /// its points; also opens the pads already plugged in.
    void listenTo(SdlWindow& window);

private:
    int fingerId(std::int64_t touch, std::int64_t finger, bool make);

    Input& input_;
    std::map<std::int32_t, _SDL_GameController*> pads_;
    std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;
    int nextFinger_ = 1;
    int listener_ = 0;  ///< the window's event listener id, 0 for none
};

/// The input layer's key code for an SDL key (0 for keys the game does not use).
int inputKeyCode(std::int32_t sdlKey);

}  // namespace sky

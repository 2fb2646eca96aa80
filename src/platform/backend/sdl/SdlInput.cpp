/*
 * Each SDL event the window reads reaches handle() through the listener set by listenTo(), and
 * leaves as at most one push to the input layer. Two maps carry state between events: open pads by
 * SDL instance id, and a small number for each finger from its press to its lift. Positions are
 * worked out from the sizes passed along with the event.
 */
#include "platform/backend/sdl/SdlInput.h"

#include <SDL.h>

#include <string>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"

namespace sky {

namespace {

// Buttons outside this list give nullopt, and handle() then pushes nothing for them.
std::optional<PadButton> padButton(std::uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::East;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::West;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

/// A stick reading in [-1, 1] (SDL gives -32768..32767).
float stickValue(std::int16_t v) {
    // Each side is divided by its own limit so that both ends are exact: -32768 gives -1 and 32767
    // gives 1. Dividing both by 32767 would let the negative end slip just past -1.
    return v < 0 ? v / 32768.0f : v / 32767.0f;
}

}  // namespace

int inputKeyCode(std::int32_t k) {
    switch (k) {
        case SDLK_UP:
            return keys::UpArrow;
        case SDLK_DOWN:
            return keys::DownArrow;
        case SDLK_LEFT:
            return keys::LeftArrow;
        case SDLK_RIGHT:
            return keys::RightArrow;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return keys::Escape;  // a phone's back key
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return keys::Return;
        case SDLK_BACKSPACE:
            return keys::Backspace;
        case SDLK_TAB:
            return keys::Tab;
        case SDLK_SPACE:
            return keys::Space;
        default:
            break;
    }
    // SDL's codes for these keys are their ASCII characters, so they pass through unchanged; 0
    // tells handle() to drop the key.
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return k;
    return 0;
}

SdlInput::~SdlInput() {
    // The listener holds a pointer to this object, so it has to go before the object does, or the
    // next event would call into freed memory.
    if (listener_) SdlWindow::removeEventListener(listener_);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void SdlInput::listenTo(SdlWindow& window) {
    // A second call replaces the first listener; with both in place every event would be pushed
    // twice.
    if (listener_) SdlWindow::removeEventListener(listener_);
    // The sizes are asked for again at each event, so a resize counts from the next event on. The
    // window is held by reference and must still exist whenever events are delivered.
    listener_ = SdlWindow::addEventListener(
        [this, &window](const SDL_Event& e) { handle(e, window.drawableSize(), window.windowSize()); });
    // The window starts SDL's controller part only after its first present, so this may find no
    // pads yet; those turn up later as SDL_CONTROLLERDEVICEADDED events.
    openPads();
}

void SdlInput::openPads() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        // The loop index shifts as pads come and go, while the instance id stays with a pad as
        // long as it is connected, and is what the removal event carries.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // SDL counts opens, so opening a held pad again would need a second close. This check lets
        // openPads() run at any time, including for an added event about a pad already open.
        if (pads_.count(id)) continue;
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
            pads_[id] = pad;
            const char* name = SDL_GameControllerName(pad);
            logInfo(std::string("Game pad connected: ") + (name ? name : "unnamed"));
        } else {
            logError(std::string("Game pad could not be opened: ") + SDL_GetError());
        }
    }
}

// Numbers start at 1, leaving 0 to mean a finger that is not known, and are not reused: with
// fingers 1 and 2 down, lifting 1 and touching again gives 3. The touch device is part of the key
// because two devices may use the same finger id.
int SdlInput::fingerId(std::int64_t touch, std::int64_t finger, bool make) {
    const auto key = std::make_pair(touch, finger);
    if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
    if (!make) return 0;
    return fingers_[key] = nextFinger_++;
}

void SdlInput::handle(const SDL_Event& e, glm::ivec2 drawable, glm::ivec2 window) {
    // Above 1 on a high-density screen; a window side of 0 falls back to 1 rather than dividing by
    // zero.
    const glm::vec2 ratio{window.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(window.x) : 1.0f,
                          window.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(window.y) : 1.0f};
    // Window points from the top-left to drawable pixels from the bottom-left.
    auto fromWindow = [&](int x, int y) {
        // With a 1280x720 window and a 2560x1440 drawable, a click at (100, 50) becomes (200,
        // 1340).
        return glm::vec2{static_cast<float>(x) * ratio.x,
                         static_cast<float>(drawable.y) - static_cast<float>(y) * ratio.y};
    };
    auto fromFinger = [&](float x, float y) {
        // SDL gives finger positions as fractions of the window, so they scale by the drawable
        // directly: (0.25, 0.25) on 2560x1440 becomes (640, 1080).
        return glm::vec2{x * static_cast<float>(drawable.x), (1 - y) * static_cast<float>(drawable.y)};
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Held keys repeat their down event; the input layer gets just the first press and the
            // release.
            if (e.key.repeat) return;
            if (int code = inputKeyCode(e.key.keysym.sym)) input_.push(input::Key{code, e.type == SDL_KEYDOWN});
            return;
        case SDL_CONTROLLERDEVICEADDED:
            openPads();
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            input_.push(input::PadLost{});
            return;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                input_.push(input::PadStick{PadAxis::LeftX, stickValue(e.caxis.value)});
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)  // SDL's y runs down; ours runs up
                input_.push(input::PadStick{PadAxis::LeftY, -stickValue(e.caxis.value)});
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = padButton(e.cbutton.button))
                input_.push(input::PadPress{*b, e.type == SDL_CONTROLLERBUTTONDOWN});
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                input_.push(input::PointerDown{input::kMouse, fromWindow(e.button.x, e.button.y)});
            else
                input_.push(input::PointerUp{input::kMouse, fromWindow(e.button.x, e.button.y)});
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            input_.push(input::PointerMove{input::kMouse, fromWindow(e.motion.x, e.motion.y)});
            return;
        case SDL_FINGERDOWN:
            input_.push(input::PointerDown{fingerId(e.tfinger.touchId, e.tfinger.fingerId, true),
                                           fromFinger(e.tfinger.x, e.tfinger.y)});
            return;
        case SDL_FINGERMOTION:
            // A finger whose press was not seen has no number, and its movement is dropped.
            if (int id = fingerId(e.tfinger.touchId, e.tfinger.fingerId, false))
                input_.push(input::PointerMove{id, fromFinger(e.tfinger.x, e.tfinger.y)});
            return;
        case SDL_FINGERUP:
            if (int id = fingerId(e.tfinger.touchId, e.tfinger.fingerId, false)) {
                // Forgotten as it lifts, so the map holds just the fingers that are down; id was
                // copied out beforehand and still names the finger in the push.
                fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
                input_.push(input::PointerUp{id, fromFinger(e.tfinger.x, e.tfinger.y)});
            }
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.push(input::FocusLost{});
            return;
        default:
            return;
    }
}

}  // namespace sky

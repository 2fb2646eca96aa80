#pragma once
#include <glm/vec2.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/InputEvent.h"
#include "platform/input/Keys.h"
#include "platform/input/PointerHandler.h"

namespace sky {

/// The touch-control input layer: the axes "Horizontal" and "Vertical" and the held keys, fed by the
/// keyboard, a game pad, and the on-screen stick and buttons (which mouse and fingers work through).
/// Backends and tests hand it platform-neutral events with push(); they take effect at the start of
/// the next frame.
class Input : public EngineSystem {
public:
    Input() = default;
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    /// "Horizontal" or "Vertical" in [-1, 1]; 0 for any other name.
    float axis(std::string_view name) const;
    /// The key is held (keyboard, game pad, an on-screen button or an override).
    bool key(int code) const;
    /// The key went down since the previous frame.
    bool keyDown(int code) const;
    bool keyUp(int code) const;

    /// Queues an event for the next frame.
    void push(const InputEvent& event);
    /// Handles an event now (the frame's queue runs through this).
    void handle(const InputEvent& event);

    /// Pins an axis to a value (tests, the automation driver); nullopt lets the devices drive it again.
    void setAxisOverride(std::string_view name, std::optional<float> value);
    /// Holds or releases a key regardless of the devices; nullopt lets the devices drive it again.
    void setKeyOverride(int code, std::optional<bool> held);

    /// While set, the game's controls read as let go whatever holds them (devices, on-screen controls and
    /// overrides alike): a full-screen ad covers the game. Cleared, they read what holds them again.
    void setAtRest(bool atRest) { atRest_ = atRest; }
    bool atRest() const { return atRest_; }

    /// On-screen controls report here: a stick's offset in the unit circle, keys held by a button.
    void setVirtualStick(const void* source, glm::vec2 value);
    void clearVirtualStick(const void* source);
    void holdVirtualKey(const void* source, int code, bool held);

    /// Handlers of pointers, highest priority first (overlays over the interface over the world).
    void addPointerHandler(PointerHandler* handler, int priority);
    void removePointerHandler(PointerHandler* handler);
    /// Pointers down now: id -> position (drawable pixels, origin bottom-left).
    const std::map<int, glm::vec2>& pointers() const { return pointers_; }

    /// Game pad stick travel below this is ignored; beyond it the travel is rescaled to reach 1.
    float deadZone = 0.2f;

    void beginFrame(Engine&) override;

private:
    void releaseAll();
    float keyboardAxis(int plus1, int plus2, int minus1, int minus2) const;
    bool padHeld(PadButton b) const { return padButtons_.count(b) != 0; }

    std::vector<InputEvent> queue_;
    std::set<int> keyboard_;
    std::set<PadButton> padButtons_;
    glm::vec2 padStick_{0};
    std::map<const void*, glm::vec2> sticks_;
    std::map<int, std::set<const void*>> virtualKeys_;
    std::map<std::string, float, std::less<>> axisOverrides_;
    std::map<int, bool> keyOverrides_;
    std::set<int> heldNow_, heldBefore_;
    bool atRest_ = false;

    struct Handler {
        PointerHandler* handler;
        int priority;
    };
    std::vector<Handler> handlers_;
    std::map<int, glm::vec2> pointers_;
    std::map<int, PointerHandler*> owners_;
};

}  // namespace sky

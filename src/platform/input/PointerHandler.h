#pragma once
#include <glm/vec2.hpp>

namespace sky {

class Input;

/// Something on screen that can take a pointer (a finger or the mouse). The input layer offers each
/// pointer that goes down to its handlers, highest priority first; the one that takes it gets its
/// moves and its release.
class PointerHandler {
public:
    PointerHandler() = default;
    PointerHandler(const PointerHandler&) = delete;
    PointerHandler& operator=(const PointerHandler&) = delete;
    /// Leaves the input layer it was added to.
    virtual ~PointerHandler();
    /// A pointer went down at p (drawable pixels, origin bottom-left). True takes it.
    virtual bool pointerDown(int id, glm::vec2 p) = 0;
    virtual void pointerMove(int /*id*/, glm::vec2 /*p*/) {}
    virtual void pointerUp(int /*id*/, glm::vec2 /*p*/) {}
    /// The pointer was taken away (focus lost, the handler went away): let go without acting.
    virtual void pointerCancel(int /*id*/) {}

private:
    friend class Input;
    Input* input_ = nullptr;  ///< the layer it was added to (cleared when that layer goes first)
};

}  // namespace sky

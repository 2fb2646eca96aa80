#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/data/Describe.h"
#include "platform/engine/Component.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Rect.h"

namespace sky {

/// How a button's graphics are drawn right now.
enum class ButtonLook { None, Normal, Pressed, Disabled };

/// What a graphic needs to draw itself this frame.
struct UiDrawState {
    Rect rect;                   ///< on screen, drawable pixels, origin bottom-left
    float scale = 1;             ///< screen pixels per reference unit
    glm::vec4 tint{1, 1, 1, 1};  ///< multiplies the graphic's colours (a disabled button greys its label)
    ButtonLook look = ButtonLook::None;
};

/// Something an interface object draws: the base of images, texts, sliders and on-screen controls.
/// Graphics draw in hierarchy order (a parent before its children, children in order).
class Graphic : public Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    /// Takes presses over its rectangle (and so covers what lies below it).
    bool raycastTarget = true;

    /// Its rectangle on screen as last laid out: drawable pixels, origin bottom-left.
    Rect screenRect() const;
    virtual void draw(Painter& painter, const UiDrawState& state) = 0;

    static void describe(Describe<Graphic>& d);
};

/// Something in the interface that reacts to a pointer: buttons, sliders and on-screen controls. The
/// interface gives a press to the nearest one at or above the graphic that was hit.
class UiPointerTarget {
public:
    virtual ~UiPointerTarget() = default;
    /// Reacts now (its own interactable flag and those of the canvas groups above it).
    virtual bool acceptsPointer() const = 0;
    virtual void pointerPressed(int /*id*/, glm::vec2 /*p*/) {}
    virtual void pointerDragged(int /*id*/, glm::vec2 /*p*/) {}
    /// overSelf: the pointer was released over this same target.
    virtual void pointerReleased(int /*id*/, glm::vec2 /*p*/, bool /*overSelf*/) {}
    virtual void pointerCancelled(int /*id*/) {}
};

/// Colour helpers for the interface's looks.
glm::vec4 lighten(glm::vec4 c, float amount);
glm::vec4 darken(glm::vec4 c, float amount);
glm::vec4 greyed(glm::vec4 c);

}  // namespace sky

/*
 * Keeps the ids of the pointers holding the button in a set and turns a release over it into a
 * click. The set alone decides between the normal and pressed looks, so with several fingers on it
 * the face stays down until the last one leaves.
 */
#include "platform/ui/Button.h"

#include "platform/engine/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Ui.h"

namespace sky {

PressResult Button::press() {
    return engine().service<Ui>().pressButton(*this);
}

void Button::click() {
    ++clicks_;
    onClick.invoke();
    // Runs over a copy, so that a listener may add or remove listeners without breaking the loop;
    // such changes count from the next click.
    for (auto& fn : std::vector(listeners_)) fn();
}

bool Button::isInteractable() const {
    return interactable && isShown() && !refusingGroup(sceneObject());
}

ButtonLook Button::look() const {
    if (!isInteractable()) return ButtonLook::Disabled;
    return isHeld() ? ButtonLook::Pressed : ButtonLook::Normal;
}

Rect Button::pressArea() const {
    if (auto* g = getComponent<Graphic>(); g && g->isShown()) return g->screenRect();
    if (auto* rt = getComponent<RectTransform>()) return rt->screenRect();
    return {};
}

void Button::pointerPressed(int id, glm::vec2) {
    holders_.insert(id);
}

void Button::pointerDragged(int id, glm::vec2 p) {
    // Sliding off lifts the face; sliding back presses it again, as on a phone.
    if (pressArea().contains(p))
        holders_.insert(id);
    else
        holders_.erase(id);
}

void Button::pointerReleased(int id, glm::vec2, bool overSelf) {
    holders_.erase(id);
    // Asked again here, as the button may have been disabled since the pointer went down.
    if (overSelf && isInteractable()) click();
}

void Button::pointerCancelled(int id) {
    holders_.erase(id);
}

void Button::describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable)
        .field("pressDepth", &Button::pressDepth)
        .field("onClick", &Button::onClick);
}

SKY_COMPONENT(Button);

}  // namespace sky

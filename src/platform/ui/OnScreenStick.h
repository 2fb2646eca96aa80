#pragma once
#include <optional>

#include "platform/ui/Graphic.h"

namespace sky {

/// The thumb stick drawn on screen: a finger (or the mouse) that goes down on it steers the axes
/// "Horizontal" and "Vertical" by how far it pulls the knob from the centre, until it lifts. Each
/// stick follows one pointer at a time, so another finger stays free for the keys.
class OnScreenStick : public Graphic, public UiPointerTarget {
public:
    OnScreenStick() { color = {1, 1, 1, 0.9f}; }

    /// How far the knob travels, as a fraction of the stick's radius.
    float travel = 0.55f;

    /// The offset it reports now, inside the unit circle.
    glm::vec2 value() const { return value_; }

    void draw(Painter& painter, const UiDrawState& state) override;
    bool acceptsPointer() const override;
    void pointerPressed(int id, glm::vec2 p) override;
    void pointerDragged(int id, glm::vec2 p) override;
    void pointerReleased(int id, glm::vec2 p, bool overSelf) override;
    void pointerCancelled(int id) override;

    static void describe(Describe<OnScreenStick>& d);

protected:
    void hidden() override { letGo(); }

private:
    void follow(glm::vec2 p);
    void letGo();
    std::optional<int> pointer_;
    glm::vec2 value_{0};
};

}  // namespace sky

#pragma once
#include <set>
#include <string>

#include "platform/ui/Graphic.h"

namespace sky {

/// A round button drawn on screen that holds a key of the input layer while a finger (or the mouse)
/// is down on it, even if the finger slides off, until it lifts.
class OnScreenKey : public Graphic, public UiPointerTarget {
public:
    OnScreenKey() { color = {0.98f, 0.55f, 0.18f, 1}; }

    /// The key code it holds (E = 101, Q = 113).
    int key = 101;
    /// The letter drawn on its face.
    std::string label = "E";

    bool isHeld() const { return !holders_.empty(); }

    void draw(Painter& painter, const UiDrawState& state) override;
    bool acceptsPointer() const override;
    void pointerPressed(int id, glm::vec2 p) override;
    void pointerReleased(int id, glm::vec2 p, bool overSelf) override;
    void pointerCancelled(int id) override;

    static void describe(Describe<OnScreenKey>& d);

protected:
    void hidden() override;

private:
    void release(int id);
    std::set<int> holders_;
    int heldKey_ = 0;  ///< the code held now (key may be changed while held)
};

}  // namespace sky

#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/data/CallList.h"
#include "platform/ui/Graphic.h"

namespace sky {

/// What came of pressing a button as a player would.
struct PressResult {
    bool pressed = false;
    /// Why the press did not reach the button ("Canvas/Menu/Play is hidden: Canvas/Menu is not active").
    std::string reason;
    explicit operator bool() const { return pressed; }
};

/// A pressable control. A press is a pointer going down and coming up over it; it then runs its
/// list of calls, then its code listeners. Its graphic on the same object shows the normal, pressed
/// and disabled looks, and its children sink with the face while it is held.
class Button : public Component, public UiPointerTarget {
public:
    bool interactable = true;
    /// How far the face and its children sink while held, reference units.
    float pressDepth = 6;
    /// Run in order on every click.
    CallList onClick;

    /// Runs fn on every click, after onClick.
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

    /// Presses it as a player would: a pointer down and up at its centre, through the same routing as
    /// a finger, so a hidden, disabled or covered button is refused with the reason.
    PressResult press();
    /// Runs its calls now, with no pointer.
    void click();
    /// How many times it has been clicked.
    std::uint64_t clickCount() const { return clicks_; }

    /// Shown, enabled, interactable, and no canvas group above it says otherwise.
    bool isInteractable() const;
    bool isHeld() const { return !holders_.empty(); }
    /// Where it is pressed, as last laid out: its graphic's rectangle, or its RectTransform's when the
    /// graphics are on its children.
    Rect pressArea() const;
    ButtonLook look() const;

    bool acceptsPointer() const override { return isInteractable(); }
    void pointerPressed(int id, glm::vec2 p) override;
    void pointerDragged(int id, glm::vec2 p) override;
    void pointerReleased(int id, glm::vec2 p, bool overSelf) override;
    void pointerCancelled(int id) override;

    static void describe(Describe<Button>& d);

protected:
    void hidden() override { holders_.clear(); }

private:
    std::vector<std::function<void()>> listeners_;
    std::set<int> holders_;  ///< pointers down on it and still over it
    std::uint64_t clicks_ = 0;
};

}  // namespace sky

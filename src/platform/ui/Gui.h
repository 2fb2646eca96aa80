#pragma once
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Painter.h"
#include "platform/ui/Rect.h"

namespace sky {

/// The immediate-mode interface. Components draw controls from their onGui(Gui&) hook once per frame;
/// rectangles are screen pixels measured from the top-left. A button returns true in the frame in
/// which a pointer that went down on it comes up over it.
class Gui {
public:
    /// Font size of the default button style, pixels.
    int fontSize = 28;

    /// The screen's size in pixels, for placing controls against its edges.
    glm::vec2 screenSize() const { return screen_; }

    bool button(Rect rect, const std::string& label);
    /// A button as the last pass drew it: where (screen pixels from the top-left), its label and its font size.
    struct DrawnButton {
        Rect rect;
        std::string label;
        int fontSize = 0;
    };
    /// The buttons of the last pass, in the order drawn (the automation driver presses them by label).
    const std::vector<DrawnButton>& buttons() const { return drawnButtons_; }
    void label(Rect rect, const std::string& text);
    /// A backdrop with an optional title at its top.
    void box(Rect rect, const std::string& title = "");

    // ---- driven by the interface service ----
    void beginPass(Painter& painter, glm::vec2 screen);
    void endPass();
    /// A control drawn in the last pass lies under p (screen pixels, origin bottom-left).
    bool covers(glm::vec2 p) const;
    void pointerDown(int id, glm::vec2 p);
    void pointerMove(int id, glm::vec2 p);
    void pointerUp(int id, glm::vec2 p);
    void pointerCancel(int id);

private:
    glm::vec2 toTopLeft(glm::vec2 p) const { return {p.x, screen_.y - p.y}; }
    Rect toScreen(const Rect& r) const { return {r.x, screen_.y - r.y - r.height, r.width, r.height}; }

    Painter* painter_ = nullptr;
    glm::vec2 screen_{1280, 720};
    std::vector<Rect> drawn_, drawing_;  ///< buttons and boxes of the last pass and of this one (top-left)
    std::vector<DrawnButton> drawnButtons_, drawingButtons_;
    struct Held {
        glm::vec2 down, now;  ///< top-left
    };
    std::map<int, Held> held_;
    struct Click {
        glm::vec2 down, up;
        bool used = false;
    };
    std::vector<Click> clicks_;
};

}  // namespace sky

#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/data/Describe.h"
#include "platform/engine/Component.h"
#include "platform/ui/Rect.h"

namespace sky {

/// Places an interface object inside its parent's rectangle: two anchors (fractions of the parent),
/// a pivot (a fraction of its own rectangle), the pivot's offset from the anchors and the size beyond
/// the anchors' span, all in reference units of the canvas. The object's scale (a pop-in tween) scales
/// it and its children about the pivot. Its transform follows the layout, so under a canvas world
/// positions are screen pixels with the origin at the bottom-left; moving the transform directly (a
/// floating text put at a screen point) moves the anchored position with it.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0, 0};
    glm::vec2 sizeDelta{100, 100};

    /// Its rectangle on screen as last laid out: drawable pixels, origin bottom-left.
    Rect screenRect() const { return screenRect_; }
    /// Its size in reference units as last laid out.
    glm::vec2 size() const { return size_; }

    /// Anchored at one point of the parent (both anchors and the pivot there), offset and sized.
    RectTransform& place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
    /// Fills the parent, inset by margins in reference units (left, bottom, right, top).
    RectTransform& stretch(glm::vec4 margins = {0, 0, 0, 0});

    static void describe(Describe<RectTransform>& d);

private:
    friend class Ui;
    Rect screenRect_;
    glm::vec2 size_{0};
    glm::vec2 written_{0};  ///< the local position the last layout wrote
    bool laidOut_ = false;
};

}  // namespace sky

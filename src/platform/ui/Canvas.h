#pragma once
#include <glm/vec2.hpp>

#include "platform/data/Describe.h"
#include "platform/engine/Component.h"
#include "platform/ui/Rect.h"

namespace sky {

/// The root of a retained interface. It lays its children out on a reference layout (1920×1080 by
/// default) scaled to the window, blending between fitting the width and fitting the height. Its
/// transform carries that scale, so that world positions under it are screen pixels.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1920, 1080};
    /// 0 scales with the window's width, 1 with its height, in between a blend of both.
    float matchWidthOrHeight = 0.5f;
    /// Canvases with a higher order draw later and take presses first.
    int sortingOrder = 0;

    /// Screen pixels per reference unit.
    float scaleFactor() const { return scale_; }
    /// The canvas's area in reference units, from the bottom-left corner.
    Rect rect() const { return rect_; }
    /// Fits the canvas to a screen of that many drawable pixels.
    void fit(int width, int height);

    static void describe(Describe<Canvas>& d);

protected:
    /// Makes sure the interface service runs, so that the canvas is drawn and pressed.
    void created() override;

private:
    float scale_ = 1;
    Rect rect_{0, 0, 1920, 1080};
};

}  // namespace sky

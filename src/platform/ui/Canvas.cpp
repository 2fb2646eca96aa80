/*
 * Derives one scale from the screen's size and the reference layout, then keeps the area in
 * reference units and puts the scale on the transform.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Ui.h"

namespace sky {

void Canvas::fit(int width, int height) {
    // At least 1 each, so that a zero-sized window cannot break the logarithms or the division
    // below.
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    const glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1));
    // Blend in log space so that a 2:1 and a 1:2 mismatch weigh the same.
    const float m = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    // At 3840x1080 on a 1920x1080 reference with m = 0.5, the logs 1 and 0 blend to 0.5: scale
    // 1.41, area about 2715x764.
    scale_ = std::exp2(std::log2(w / ref.x) * (1 - m) + std::log2(h / ref.y) * m);
    rect_ = {0, 0, w / scale_, h / scale_};
    transform().setLocalPosition({0, 0, 0});
    transform().setLocalScale({scale_, scale_, 1});
}

void Canvas::created() {
    engine().service<Ui>();
}

void Canvas::describe(Describe<Canvas>& d) {
    d.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
}

SKY_COMPONENT(Canvas);

}  // namespace sky

/*
 * Supplies what graphics share: their described fields, their laid-out rectangle (an empty one
 * without a RectTransform) and the colour arithmetic for button looks, which leaves alpha alone
 * except in greyed().
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace sky {

void Graphic::describe(Describe<Graphic>& d) {
    d.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

Rect Graphic::screenRect() const {
    if (auto* rt = getComponent<RectTransform>()) return rt->screenRect();
    return {};
}

glm::vec4 lighten(glm::vec4 c, float amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

glm::vec4 darken(glm::vec4 c, float amount) {
    const float k = 1 - std::clamp(amount, 0.0f, 1.0f);
    return {c.r * k, c.g * k, c.b * k, c.a};
}

glm::vec4 greyed(glm::vec4 c) {
    const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    // Squeezes brightness into 0.45 to 0.75, so black and white both end up mid-grey.
    const float g = 0.45f + l * 0.3f;
    return {g, g, g, c.a * 0.8f};
}

}  // namespace sky

/*
 * Fills in the anchors, pivot, offset and size for two common placements, and lists those five
 * fields for the component's description.
 */
#include "platform/ui/RectTransform.h"

namespace sky {

RectTransform& RectTransform::place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    return *this;
}

RectTransform& RectTransform::stretch(glm::vec4 margins) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // With a left margin of 10 and a right one of 30 the centre moves by -10 and the width shrinks
    // by 40: a parent 100 wide leaves 10 to 70.
    anchoredPosition = {(margins.x - margins.z) * 0.5f, (margins.y - margins.w) * 0.5f};
    sizeDelta = {-(margins.x + margins.z), -(margins.y + margins.w)};
    return *this;
}

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

SKY_COMPONENT(RectTransform);

}  // namespace sky

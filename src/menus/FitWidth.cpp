#include "menus/FitWidth.h"

#include <algorithm>

#include "platform/data/Describe.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace sky {

namespace {
/// Below this the object would be too small to read or press; it is left at this scale.
constexpr float kSmallestScale = 0.25f;
}  // namespace

void FitWidth::describe(Describe<FitWidth>& d) {
    d.field("margin", &FitWidth::margin).field("reserved", &FitWidth::reserved);
}

void FitWidth::fit() {
    const RectTransform* own = getComponent<RectTransform>();
    if (!own || own->sizeDelta.x <= 0) return;
    // The parent's width as last laid out; a panel shown for the first time has none yet, and then the
    // canvas it fills stands in for it.
    float room = 0;
    if (Transform* parent = transform().parent())
        if (const RectTransform* p = parent->sceneObject().getComponent<RectTransform>()) room = p->size().x;
    if (room <= 0)
        if (const Canvas* canvas = getComponentInParent<Canvas>()) room = canvas->rect().width;
    if (room <= 0) return;
    const float scale = std::clamp((room - reserved - 2 * margin) / own->sizeDelta.x, kSmallestScale, 1.0f);
    transform().setLocalScale({scale, scale, 1});
}

SKY_COMPONENT(FitWidth);

}  // namespace sky

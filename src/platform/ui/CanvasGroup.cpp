/*
 * Answers what the groups above an object do to it by walking from the object itself up through
 * its parents, skipping disabled groups.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"

namespace sky {

namespace {
float unitAlpha(float a) {
    // A NaN or infinite alpha counts as opaque, so that it cannot spoil the whole product.
    return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 1.0f;
}
}  // namespace

void CanvasGroup::describe(Describe<CanvasGroup>& d) {
    d.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

float groupAlpha(const SceneObject& o) {
    float a = 1;
    // Groups of 0.5 and 0.5 on the way up give 0.25.
    for (const SceneObject* p = &o; p; p = p->parent())
        for (const CanvasGroup* g : p->getComponents<CanvasGroup>())
            if (g->enabled()) a *= unitAlpha(g->alpha);
    return a;
}

const CanvasGroup* refusingGroup(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        for (const CanvasGroup* g : p->getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return g;
    return nullptr;
}

bool groupBlocksRaycasts(const SceneObject& o) {
    // One group that lets presses through settles it; no other group on the path can turn blocking
    // back on.
    for (const SceneObject* p = &o; p; p = p->parent())
        for (const CanvasGroup* g : p->getComponents<CanvasGroup>())
            if (g->enabled() && !g->blocksRaycasts) return false;
    return true;
}

SKY_COMPONENT(CanvasGroup);

}  // namespace sky

#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace sky {

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, int layerMask, float maxDistance) const {
    const float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len)) return false;
    const glm::vec3 d = direction / len;
    bool found = false;
    float best = maxDistance;
    const std::size_t count = colliders_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Collider* c = colliders_[i];
        // Each collider keeps its world ball beside its shape, worked out as its object moves, so the walk reads
        // one place per collider; ask for the ones a few places ahead early, as they lie scattered in memory.
        if (i + 8 < count) {
            __builtin_prefetch(colliders_[i + 8]);
            __builtin_prefetch(reinterpret_cast<const char*>(colliders_[i + 8]) + 64);
        }
        c->refreshBounds();
        // The ball test first: most colliders lie nowhere near the ray.
        const float bound = c->worldRadius_;
        const glm::vec3 toCentre = c->worldCentre_ - origin;
        const float along = glm::dot(toCentre, d);
        if (along < -bound || along - bound > best) continue;
        if (glm::dot(toCentre, toCentre) - along * along > bound * bound) continue;
        const int layer = c->sceneObject().layer();
        if (layer < 0 || layer > 31 || !((layerMask >> layer) & 1)) continue;
        const glm::mat4 toWorld = c->transform().localToWorld();
        float t = 0;
        glm::vec3 n{0};
        if (!c->intersectRay(toWorld, origin, d, t, n) || !(t <= best)) continue;
        // Equal distances keep the collider that was shown first, so a tie never flickers.
        if (found && t == best && c->creationOrder() > hit.collider->creationOrder()) continue;
        best = t;
        found = true;
        hit.collider = c;
        hit.distance = t;
        hit.normal = n;
    }
    if (found) hit.point = origin + d * hit.distance;
    return found;
}

void Physics::physicsStep(Engine&, float dt) {
    // A body's step may hide or show others; walk a copy of the list.
    const std::vector<Rigidbody*> bodies = bodies_;
    for (Rigidbody* b : bodies)
        if (b->alive() && b->isShown()) b->integrate(dt, gravity);
}

}  // namespace sky

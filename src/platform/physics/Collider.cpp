#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace sky {

glm::vec3 Collider::axisScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

void Collider::shown() {
    Physics::add(engine().service<Physics>().colliders_, this, physicsIndex_);
    transform().watch(placement_);
    workOutBounds();
}

void Collider::hidden() {
    transform().unwatch(placement_);
    if (Physics* p = engine().findService<Physics>()) Physics::remove(p->colliders_, physicsIndex_);
}

void Collider::workOutBounds() {
    // The chain of positions, turns and scales, without building matrices.
    glm::vec3 c = center;
    float scale = 1;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const glm::vec3 ls = t->localScale();
        c = t->localPosition() + t->localRotation() * (ls * c);
        scale *= std::max(std::abs(ls.x), std::max(std::abs(ls.y), std::abs(ls.z)));
    }
    boundsCenter_ = center;
    boundsRadius_ = boundingRadius();
    worldCentre_ = c;
    worldRadius_ = boundsRadius_ * scale;
    moved_ = false;
}

void Collider::describe(Describe<Collider>& d) {
    d.field("center", &Collider::center);
}

}  // namespace sky

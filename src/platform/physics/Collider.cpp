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

namespace {
float largestAxis(const glm::vec3& s) {
    return std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z)));
}
}  // namespace

void Collider::workOutBounds() {
    // The chain of positions, turns and scales, without building matrices; what lies below the root is kept for
    // moves of the root alone.
    glm::vec3 c = center;
    float scale = 1;
    const Transform* t = &transform();
    for (; t->parent(); t = t->parent()) {
        const glm::vec3 ls = t->localScale();
        c = t->localPosition() + t->localRotation() * (ls * c);
        scale *= largestAxis(ls);
    }
    root_ = t;
    centreInRoot_ = c;
    scaleBelowRoot_ = scale;
    boundsCenter_ = center;
    boundsRadius_ = boundingRadius();
    workOutBoundsFromRoot();
}

void Collider::workOutBoundsFromRoot() {
    const glm::vec3 ls = root_->localScale();
    worldCentre_ = root_->localPosition() + root_->localRotation() * (ls * centreInRoot_);
    worldRadius_ = boundsRadius_ * (scaleBelowRoot_ * largestAxis(ls));
}

void Collider::Watch::placementChanged(const Transform& moved) {
    // Only the root that the kept part was worked out under, still a root: anything else (a move below it, a new
    // parent anywhere in the chain) works the whole chain out again.
    if (&moved == owner.root_ && !moved.parent())
        owner.workOutBoundsFromRoot();
    else
        owner.workOutBounds();
}

void Collider::describe(Describe<Collider>& d) {
    d.field("center", &Collider::center);
}

}  // namespace sky

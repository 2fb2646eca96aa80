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
    physics_ = &engine().service<Physics>();
    physics_->addCollider(*this);
    transform().watch(placement_);
}

void Collider::hidden() {
    transform().unwatch(placement_);
    if (physics_ && physics_ == engine().findService<Physics>()) physics_->removeCollider(*this);
    physics_ = nullptr;
    // Nobody keeps the ball of a hidden collider; it is worked out afresh when the collider is shown again.
    stale_ = true;
}

void Collider::markStale() {
    if (stale_) return;
    stale_ = true;
    if (!physics_) return;
    staleSlot_ = physics_->stale_.size();
    physics_->stale_.push_back(this);
}

glm::vec4 Collider::worldBall() const {
    // The chain of positions, turns and scales, without building matrices.
    glm::vec3 c = center_;
    float scale = 1;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const glm::vec3 ls = t->localScale();
        glm::vec3 offset = ls * c;
        // Most shapes sit on their object's origin: turning no offset at all leaves it none.
        if (offset != glm::vec3(0)) offset = t->localRotation() * offset;
        c = t->localPosition() + offset;
        scale *= std::max(std::abs(ls.x), std::max(std::abs(ls.y), std::abs(ls.z)));
    }
    return {c, boundingRadius() * scale};
}

void Collider::describe(Describe<Collider>& d) {
    d.property("center", &Collider::center, &Collider::setCenter);
}

}  // namespace sky

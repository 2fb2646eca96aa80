#include "platform/physics/Collider.h"

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace sky {

glm::vec3 Collider::axisScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

void Collider::shown() {
    Physics::add(engine().service<Physics>().colliders_, this, physicsIndex_);
}

void Collider::hidden() {
    if (Physics* p = engine().findService<Physics>()) Physics::remove(p->colliders_, physicsIndex_);
}

void Collider::describe(Describe<Collider>& d) {
    d.field("center", &Collider::center);
}

}  // namespace sky

/*
 * Moves a body by its velocity in steps, and keeps it on the physics' list of bodies from shown()
 * to hidden(), so that physicsStep() finds it there.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace sky {

void Rigidbody::integrate(float dt, const glm::vec3& gravity) {
    if (isKinematic) return;
    // The velocity changes before the move uses it: from rest, gravity -9.81 and dt 0.02 give
    // -0.1962, and a move of -0.003924 in this same step.
    if (useGravity) velocity += gravity * dt;
    if (drag > 0) velocity /= 1.0f + drag * dt;
    if (velocity != glm::vec3(0)) transform().setPosition(transform().position() + velocity * dt);
}

void Rigidbody::shown() {
    Physics::add(engine().service<Physics>().bodies_, this, physicsIndex_);
}

void Rigidbody::hidden() {
    if (Physics* p = engine().findService<Physics>()) Physics::remove(p->bodies_, physicsIndex_);
}

void Rigidbody::describe(Describe<Rigidbody>& d) {
    d.field("velocity", &Rigidbody::velocity)
        .field("useGravity", &Rigidbody::useGravity)
        .field("drag", &Rigidbody::drag)
        .field("isKinematic", &Rigidbody::isKinematic);
}
SKY_COMPONENT(Rigidbody);

}  // namespace sky

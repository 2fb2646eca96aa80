#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// A body that the physics steps move by its velocity (world units per second). Gravity and drag
/// change the velocity first, per body.
class Rigidbody : public Component {
public:
    glm::vec3 velocity{0};
    bool useGravity = true;
    /// Slows the body: each step the velocity is divided by (1 + drag × dt).
    float drag = 0;
    /// A kinematic body is not moved by the physics.
    bool isKinematic = false;

    /// One step of dt seconds: gravity, drag, then the move.
    void integrate(float dt, const glm::vec3& gravity);

    static void describe(Describe<Rigidbody>& d);

protected:
    void shown() override;
    void hidden() override;

private:
    friend class Physics;
    std::size_t physicsIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace sky

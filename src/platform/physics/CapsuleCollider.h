#pragma once
#include "platform/physics/Collider.h"

namespace sky {

/// A capsule: `height` end to end along one of the object's axes (`direction` 0 = x, 1 = y, 2 = z),
/// with round caps of `radius`.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
    bool intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                      glm::vec3& normal) const override;
    float boundingRadius() const override;

    static void describe(Describe<CapsuleCollider>& d);
};

}  // namespace sky

#pragma once
#include "platform/physics/Collider.h"

namespace sky {

/// A box of `size` (full edge lengths) that turns and scales with its object.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1};
    bool intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                      glm::vec3& normal) const override;
    float boundingRadius() const override;

    static void describe(Describe<BoxCollider>& d);
};

}  // namespace sky

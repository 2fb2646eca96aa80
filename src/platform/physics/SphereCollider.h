#pragma once
#include "platform/physics/Collider.h"

namespace sky {

/// A ball of `radius`, scaled by the largest of the object's world scale axes.
class SphereCollider : public Collider {
public:
    /// The ball's radius, own space (unscaled units).
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }
    bool intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                      glm::vec3& normal) const override;
    float boundingRadius() const override;

    static void describe(Describe<SphereCollider>& d);

private:
    float radius_ = 0.5f;
};

}  // namespace sky

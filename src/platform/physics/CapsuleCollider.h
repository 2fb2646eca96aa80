#pragma once
#include "platform/physics/Collider.h"

namespace sky {

/// A capsule: `height` end to end along one of the object's axes (`direction` 0 = x, 1 = y, 2 = z),
/// with round caps of `radius`.
class CapsuleCollider : public Collider {
public:
    /// Radius of the round side and caps, own space (unscaled units).
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }
    /// Length end to end, caps included, own space (unscaled units).
    float height() const { return height_; }
    void setHeight(float h) {
        height_ = h;
        shapeChanged();
    }
    /// The object's axis the capsule lies along: 0 = x, 1 = y, 2 = z (anything else reads as y).
    int direction() const { return direction_; }
    void setDirection(int axis) {
        direction_ = axis;
        shapeChanged();
    }
    bool intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                      glm::vec3& normal) const override;
    float boundingRadius() const override;

    static void describe(Describe<CapsuleCollider>& d);

private:
    float radius_ = 0.5f;
    float height_ = 2;
    int direction_ = 1;
};

}  // namespace sky

#pragma once
#include "platform/physics/Collider.h"

namespace sky {

/// A box of `size` (full edge lengths) that turns and scales with its object.
class BoxCollider : public Collider {
public:
    /// Full edge lengths, own space (unscaled units).
    const glm::vec3& size() const { return size_; }
    void setSize(const glm::vec3& s) {
        size_ = s;
        shapeChanged();
    }
    bool intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                      glm::vec3& normal) const override;
    float boundingRadius() const override;

    static void describe(Describe<BoxCollider>& d);

private:
    glm::vec3 size_{1};
};

}  // namespace sky

#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// A shape that ray casts can hit. It follows its object: shape values are in the object's own space
/// (`center` is an offset from the object's origin) and the object's world placement and scale apply.
/// Only shown colliders take part.
class Collider : public Component {
public:
    glm::vec3 center{0};

    /// Where a ray (origin o, unit direction d) first enters the shape placed by toWorld (the object's
    /// world matrix): distance along the ray and the surface normal there. False when it misses, when
    /// the shape lies behind the origin, or when the origin is inside the shape.
    virtual bool intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                              glm::vec3& normal) const = 0;
    /// Radius of a ball about `center` (own space, unscaled) that holds the whole shape.
    virtual float boundingRadius() const = 0;

    static void describe(Describe<Collider>& d);

protected:
    void shown() override;
    void hidden() override;
    /// The world scale along each of the object's axes, read from its world matrix.
    static glm::vec3 axisScale(const glm::mat4& toWorld);

private:
    friend class Physics;
    std::size_t physicsIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace sky

#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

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
    /// Brings the world ball up to date when the object moved, or the shape's own values changed, since it was
    /// last worked out. A move only marks the ball: an object that moves several times in a frame, or in frames
    /// in which no ray is cast, pays one flag each time, and the ray that reads the ball works it out once.
    void refreshBounds() {
        if (moved_ || center != boundsCenter_ || boundingRadius() != boundsRadius_) workOutBounds();
    }
    /// The world ball that holds the shape, from the object's chain of positions, turns and scales.
    void workOutBounds();

    struct Watch final : PlacementWatch {
        explicit Watch(Collider& c) : owner(c) {}
        void placementChanged() override { owner.moved_ = true; }
        Collider& owner;
    };

    std::size_t physicsIndex_ = static_cast<std::size_t>(-1);
    Watch placement_{*this};
    glm::vec3 worldCentre_{0};   ///< world centre of the ball that holds the shape
    float worldRadius_ = 0;      ///< its radius, world units; never smaller than the shape, even under skewing scales
    glm::vec3 boundsCenter_{0};  ///< the `center` and bounding radius the ball was worked out from
    float boundsRadius_ = -1;
    bool moved_ = true;  ///< the object moved since the ball was worked out
};

}  // namespace sky

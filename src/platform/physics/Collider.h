#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace sky {

template <class T>
class Describe;
class Physics;

/// A shape that ray casts can hit. It follows its object: shape values are in the object's own space
/// (`center` is an offset from the object's origin) and the object's world placement and scale apply.
/// Only shown colliders take part. Shape values are set through setters, so that the ray casts hear of
/// every change and never read a stale bound.
class Collider : public Component {
public:
    /// Offset of the shape from the object's origin, own space (unscaled units).
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& c) {
        center_ = c;
        shapeChanged();
    }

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
    /// Every setter of a shape value calls this: the world ball is worked out again before the next cast.
    void shapeChanged() { markStale(); }

private:
    friend class Physics;
    /// A move or a shape change only marks the ball and hands the collider to the physics' list of stale
    /// ones: an object that moves several times in a frame, or in frames in which no ray is cast, pays one
    /// flag each time, and the next ray works the ball out once.
    void markStale();
    /// The world ball that holds the shape, from the object's chain of positions, turns and scales:
    /// centre in xyz, radius in w (world units; never smaller than the shape, even under skewing scales).
    glm::vec4 worldBall() const;

    struct Watch final : PlacementWatch {
        explicit Watch(Collider& c) : owner(c) {}
        void placementChanged() override { owner.markStale(); }
        Collider& owner;
    };

    glm::vec3 center_{0};
    Physics* physics_ = nullptr;  ///< the physics that casts rays over this collider, while shown
    std::size_t physicsIndex_ = static_cast<std::size_t>(-1);  ///< place in the physics' shown colliders
    std::size_t staleSlot_ = static_cast<std::size_t>(-1);     ///< place in the physics' stale list
    Watch placement_{*this};
    bool stale_ = true;  ///< moved or reshaped since the ball was last worked out
};

}  // namespace sky

#pragma once
#include <cmath>
#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <new>
#include <string_view>
#include <vector>

namespace sky {

class SceneObject;

enum class Space { Self, World };

/// Told whenever the world placement of the transform it hangs on changes (its own values, or those of an
/// object above it, or a new parent). Whoever keeps something worked out from the placement (a collider's
/// bounds) hangs one on the transform and, when told, marks it out of date (or works it out anew).
class PlacementWatch {
public:
    virtual void placementChanged() = 0;

protected:
    ~PlacementWatch() = default;

private:
    friend class Transform;
    PlacementWatch* next_ = nullptr;  ///< the next watch on the same transform
};

/// Rotation helpers for the game's convention: left-handed (x right, y up, z forward), Euler angles in
/// degrees applied z, then x, then y, about the world axes (R = Ry * Rx * Rz).
namespace euler {
/// Cosine and sine of half the angle. Most turns are about one axis, so a zero angle skips the work (the
/// result is the same: cos 0 = 1 and sin 0 = 0 exactly).
inline void halfAngle(float degrees, float& c, float& s) {
    if (degrees == 0) {
        c = 1;
        s = 0;
        return;
    }
    const float h = glm::radians(degrees) * 0.5f;
    c = std::cos(h);
    s = std::sin(h);
}
/// The turn qy * qx * qz written out from the cosine and sine of each half angle: no products of quaternions or
/// normalising. For callers that know the halves without the angles.
inline glm::quat fromHalfAngles(float cx, float sx, float cy, float sy, float cz, float sz) {
    return glm::quat(cy * cx * cz + sy * sx * sz,   // w
                     cy * sx * cz + sy * cx * sz,   // x
                     sy * cx * cz - cy * sx * sz,   // y
                     cy * cx * sz - sy * sx * cz);  // z
}
/// Kept inline: a turn every frame for thousands of objects would otherwise pay a call and a round trip of the
/// result through memory.
inline glm::quat toQuat(const glm::vec3& d) {
    float cx, sx, cy, sy, cz, sz;
    halfAngle(d.x, cx, sx);
    halfAngle(d.y, cy, sy);
    halfAngle(d.z, cz, sz);
    return fromHalfAngles(cx, sx, cy, sy, cz, sz);
}
/// Each angle read back in [0, 360).
glm::vec3 fromQuat(const glm::quat& q);
/// An angle in degrees wrapped into [0, 360).
float wrap360(float degrees);
}  // namespace euler

/// Placement of a scene object: local position, rotation and scale relative to its parent, and the
/// ordered list of children.
///
/// Transforms lie apart from their objects, in order of making, one cache line each: a pass turning thousands
/// of them reads them straight through. The list of children and the watches, read only when the tree changes
/// or a watched transform moves, are kept on the object.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(p, size, align);
    }

    SceneObject& sceneObject() const { return *owner_; }

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        moved();
    }
    void setLocalRotation(const glm::quat& q) {
        localRotation_ = glm::normalize(q);
        moved();
    }
    void setLocalScale(const glm::vec3& s) {
        localScale_ = s;
        moved();
    }
    glm::vec3 localEulerAngles() const { return euler::fromQuat(localRotation_); }
    void setLocalEulerAngles(const glm::vec3& d) {
        localRotation_ = euler::toQuat(d);
        moved();
    }

    /// World placement.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& p);
    /// Inline: thousands of objects read it every frame, and a quaternion returned from a call goes back through
    /// memory in two halves.
    glm::quat rotation() const {
        glm::quat q = localRotation_;
        for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
        return q;
    }
    void setRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const { return euler::fromQuat(rotation()); }
    void setEulerAngles(const glm::vec3& degrees) { setRotation(euler::toQuat(degrees)); }
    /// The world scale along the object's own axes, ignoring shear.
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    /// Turns by Euler angles in degrees, about the world axes or the object's own.
    void rotate(const glm::vec3& degrees, Space space = Space::Self);
    void translate(const glm::vec3& delta, Space space = Space::Self);

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    glm::vec3 transformPoint(const glm::vec3& local) const { return glm::vec3(localToWorld() * glm::vec4(local, 1)); }
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const {
        return glm::vec3(worldToLocal() * glm::vec4(world, 1));
    }

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const;
    std::size_t childCount() const { return children().size(); }
    Transform* child(std::size_t i) const {
        const auto& c = children();
        return i < c.size() ? c[i] : nullptr;
    }
    Transform* find(std::string_view name) const;  ///< direct child by name
    int siblingIndex() const;

    /// Moves under a new parent (nullptr: a root). With keepWorld the world placement stays as it was;
    /// otherwise the local values are kept. The shown state of the subtree follows at once.
    void setParent(Transform* parent, bool keepWorld = true);

    /// Hangs a watch on this transform: it is told of every change here or above. It must be taken off
    /// (unwatch) before it goes.
    void watch(PlacementWatch& w);
    void unwatch(PlacementWatch& w);

private:
    friend class SceneObject;
    friend class Engine;
    /// How far from 1 a squared length may be for one Newton step to bring it back to 1 within rounding.
    static constexpr float kRenormaliseWindow = 1e-3f;
    /// A quaternion brought to unit length. Products of unit turns are off by a few rounding errors at most, so
    /// one Newton step for 1 / length (exact to within rounding for lengths this close to 1) takes the place of a
    /// square root and a division; anything further off is divided by its length.
    static glm::quat renormalized(const glm::quat& q) {
        const float n2 = glm::dot(q, q);
        if (!(std::abs(n2 - 1.0f) < kRenormaliseWindow)) return glm::normalize(q);
        const float k = 1.5f - 0.5f * n2;
        return {q.w * k, q.x * k, q.y * k, q.z * k};
    }
    /// Tells the watches at and below this transform. Most transforms have none below them: a turn every
    /// frame then costs one test.
    void moved() {
        if (watchedBelow_ != 0) reportMove();
    }
    void reportMove();
    /// Adds n to the count of watches of this transform and every one above it.
    void countWatches(int n);
    // What a turn or a move reads and writes first: a turn of a transform with nothing watching below it
    // touches its first 32 bytes.
    int watchedBelow_ = 0;       ///< watches on this transform and every one below it
    bool sweepPending_ = false;  ///< the engine is about to sweep destroyed children out of the list
    Transform* parent_ = nullptr;
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localPosition_{0};
    glm::vec3 localScale_{1};
    SceneObject* owner_;
};

}  // namespace sky

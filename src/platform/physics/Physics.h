#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

namespace sky {

class Collider;
class Rigidbody;

/// Every layer but "Ignore Raycast": what a ray cast looks at unless told otherwise.
constexpr int kDefaultRaycastLayers = ~(1 << layers::kIgnoreRaycast);
constexpr int kAllLayers = ~0;

/// What a ray cast found: the collider, the world point where the ray enters it, the surface normal
/// there and the distance from the ray's origin.
struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
};

/// The physics of the running world: moves rigid bodies by their velocity in fixed steps and answers
/// ray casts over the shown colliders. Made on first use by any body or collider.
class Physics : public EngineSystem {
public:
    glm::vec3 gravity{0, -9.81f, 0};  ///< units per second squared, for bodies that use gravity

    /// The nearest collider along the ray whose layer is in layerMask, within maxDistance (unlimited by
    /// default). The direction need not be unit length; a zero direction finds nothing. Colliders that
    /// contain the origin are not reported, so a ray cast from inside a body looks past it.
    bool raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, int layerMask = kDefaultRaycastLayers,
                 float maxDistance = std::numeric_limits<float>::infinity()) const;

    /// Moves every shown, non-kinematic rigid body by one step of dt seconds.
    void physicsStep(Engine& engine, float dt) override;

    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t bodyCount() const { return bodies_.size(); }

private:
    friend class Collider;
    friend class Rigidbody;
    template <class T>
    static void add(std::vector<T*>& list, T* item, std::size_t& index) {
        index = list.size();
        list.push_back(item);
    }
    template <class T>
    static void remove(std::vector<T*>& list, std::size_t& index) {
        if (index >= list.size()) return;
        list[index] = list.back();
        list[index]->physicsIndex_ = index;
        list.pop_back();
        index = static_cast<std::size_t>(-1);
    }
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    /// Works out the ball of every collider on the stale list, and empties it.
    void refreshStale() const;
    /// Works out one collider's ball into the arrays, at its place.
    void writeBall(const Collider& c) const;

    /// A collider whose ball the ray passes through: `entry` is a distance along the ray that its shape
    /// cannot be nearer than, so the exact tests can go nearest first and stop once they pass the best hit.
    struct Candidate {
        float entry;
        std::uint32_t index;
    };

    std::vector<Collider*> colliders_;  ///< shown colliders, in no particular order
    // The broad phase: each shown collider's world ball (centre x, y, z and radius), at the collider's
    // place in colliders_. A cast sweeps these four arrays in one pass, straight through memory, and
    // reads a collider itself only when the ray passes through its ball. A cast brings the stale balls up
    // to date first, which is why these are mutable. They run to a whole number of blocks past the colliders.
    mutable std::vector<float> ballX_, ballY_, ballZ_, ballR_;
    /// Colliders whose ball is out of date, each once: a collider puts itself here when it moves or changes shape.
    mutable std::vector<Collider*> stale_;
    mutable std::vector<Candidate> candidates_;
    std::vector<Rigidbody*> bodies_;  ///< shown rigid bodies, in no particular order
};

}  // namespace sky

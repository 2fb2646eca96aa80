#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/data/Describe.h"
#include "platform/engine/Component.h"

namespace sky {

class Mesh;

/// A burst and stream of small bright pieces from its object: sparks, confetti. Particles live in the
/// object's own space, move by their speed, gravity and drag in game time, and change size and colour
/// over their life. The effect draws itself: it puts a mesh renderer on its object (unless one is there)
/// and hands it the particles as a mesh rebuilt every frame (see buildMesh).
class ParticleEffect : public Component {
public:
    enum class Preset { Custom, FireSparks, Confetti };
    enum class Look { Sparks, Flakes };  ///< crossed glowing quads, or flat tumbling pieces

    /// A ready-made look. Anything but Custom fills in every value below when the effect is created.
    Preset preset = Preset::Custom;
    Look look = Look::Sparks;

    float duration = 1;       ///< seconds of emission in one cycle
    bool loop = false;        ///< starts a new cycle (and burst) at the end of each one
    bool playOnShown = true;  ///< plays from the start each time its object is shown
    std::int32_t burst = 20;  ///< particles at the start of each cycle
    float rate = 0;           ///< particles per second during the cycle
    std::int32_t maxParticles = 400;
    float lifetime = 1;           ///< seconds
    float lifetimeSpread = 0.3f;  ///< 0..1: lives vary by up to this fraction
    float speed = 3;              ///< units per second at birth
    float speedSpread = 0.4f;     ///< 0..1
    float coneAngle = 30;         ///< degrees around the object's up axis; 180 sends them every way
    float gravity = 0;            ///< units per second squared, pulling down (negative lifts)
    float drag = 0;               ///< fraction of speed lost per second
    float startSize = 0.2f;       ///< units
    float endSize = 0;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    std::vector<Color> palette;  ///< each particle picks one at birth, tinted by the colour over life
    float spin = 0;              ///< degrees per second that flakes tumble
    std::int32_t seed = 1;       ///< the same seed always gives the same particles

    struct Particle {
        glm::vec3 position{0};
        glm::vec3 velocity{0};
        float age = 0;
        float life = 1;
        glm::vec4 tint{1};
        glm::vec3 spinAxis{0, 0, 1};
        float angle = 0;  ///< degrees about spinAxis
    };

    /// Clears what is there and starts from the beginning: the burst comes at once.
    void Play();
    /// No more particles are made; those alive fade out on their own.
    void Stop();
    /// Removes every particle and stops.
    void Clear();
    bool isEmitting() const { return emitting_; }
    /// Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Particles made since the last Play().
    std::int64_t emitted() const { return emitted_; }

    /// A particle's size and colour at its present age.
    float sizeOf(const Particle& p) const;
    glm::vec4 colorOf(const Particle& p) const;

    /// The particles as triangles in the object's space (replaces the mesh's contents).
    void buildMesh(Mesh& mesh) const;

    /// Fills in the values of a preset (the shop's fire, the level's confetti).
    void applyPreset(Preset p);

    static void describe(Describe<ParticleEffect>& d);

protected:
    void created() override;
    void shown() override;
    void hidden() override;
    void update() override;

private:
    void emit(int count);
    void refreshMesh();
    void emitMore(float dt);
    float random01();
    void startCycle();

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float owed_ = 0;  ///< fraction of a particle the rate owes
    std::int64_t emitted_ = 0;
    std::uint32_t rng_ = 1;
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace sky

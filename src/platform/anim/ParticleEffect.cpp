/*
 * Simulates short-lived particles and turns them into one mesh. Play() seeds the random numbers
 * and emits the first burst; update() then ages, moves and drops particles, lets emitMore() add
 * what the cycle and rate call for, and rebuilds the mesh. The renderer on the object holds the
 * same mesh that created() makes, so a rebuild changes it in place. Size and colour are not stored
 * in a particle but worked out from its age over its life.
 */
#include "platform/anim/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/Bitmap.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace sky {

namespace {
/// A soft round glow, white with the alpha falling off to the edge: one spark.
std::shared_ptr<const Bitmap> glowTexture() {
    // Built on first use and then shared by each effect that asks for it.
    static const std::shared_ptr<const Bitmap> glow = [] {
        constexpr int kSize = 32;
        auto b = std::make_shared<Bitmap>(kSize, kSize, glm::u8vec4(255, 255, 255, 0));
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Pixel centres mapped to -1..1 on both axes, so the glow is centred and r is 1 at
                // the middle of each side.
                const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
                // With the 1.6 below, alpha stays full out to r = 0.375. At r = 0.75, a is 0.4 and
                // the stored alpha is 255 * 0.4 * sqrt(0.4), about 64; from r = 1 outwards,
                // corners included, it is 0.
                const float r = std::sqrt(dx * dx + dy * dy);
                // A solid hot core and a soft halo.
                const float a = std::clamp((1 - r) * 1.6f, 0.0f, 1.0f);
                b->set(x, y, {255, 255, 255, static_cast<std::uint8_t>(255 * a * std::sqrt(a))});
            }
        return b;
    }();
    return glow;
}

/// A value a designer set, made safe to simulate with: NaN and negative become `low`.
float sane(float v, float low, float high) {
    // A NaN fails the comparison and so takes the `low` branch; plain std::clamp would let it
    // through.
    return v >= low ? std::min(v, high) : low;
}
}  // namespace

void ParticleEffect::describe(Describe<ParticleEffect>& d) {
    d.enumField("preset", &ParticleEffect::preset,
                {{"Custom", Preset::Custom}, {"FireSparks", Preset::FireSparks}, {"Confetti", Preset::Confetti}})
        .enumField("look", &ParticleEffect::look, {{"Sparks", Look::Sparks}, {"Flakes", Look::Flakes}})
        .field("duration", &ParticleEffect::duration)
        .field("loop", &ParticleEffect::loop)
        .field("playOnShown", &ParticleEffect::playOnShown)
        .field("burst", &ParticleEffect::burst)
        .field("rate", &ParticleEffect::rate)
        .field("maxParticles", &ParticleEffect::maxParticles)
        .field("lifetime", &ParticleEffect::lifetime)
        .field("lifetimeSpread", &ParticleEffect::lifetimeSpread)
        .field("speed", &ParticleEffect::speed)
        .field("speedSpread", &ParticleEffect::speedSpread)
        .field("coneAngle", &ParticleEffect::coneAngle)
        .field("gravity", &ParticleEffect::gravity)
        .field("drag", &ParticleEffect::drag)
        .field("startSize", &ParticleEffect::startSize)
        .field("endSize", &ParticleEffect::endSize)
        .field("startColor", &ParticleEffect::startColor)
        .field("endColor", &ParticleEffect::endColor)
        .field("palette", &ParticleEffect::palette)
        .field("spin", &ParticleEffect::spin)
        .field("seed", &ParticleEffect::seed)
        .op("Play", &ParticleEffect::Play)
        .op("Stop", &ParticleEffect::Stop)
        .op("Clear", &ParticleEffect::Clear);
}
SKY_COMPONENT(ParticleEffect);

// Custom changes nothing but `preset`. The others overwrite the look, emission, motion, size and
// colour values but leave maxParticles, playOnShown and seed as they were.
void ParticleEffect::applyPreset(Preset p) {
    preset = p;
    switch (p) {
        case Preset::Custom:
            return;
        case Preset::FireSparks:
            // A quick upward gush of embers that cools from white-yellow to a deep orange and is gone.
            look = Look::Sparks;
            duration = 0.6f;
            loop = false;
            // 60 at once plus 90 * 0.6 = 54 over the cycle makes about 114 sparks per play.
            burst = 60;
            rate = 90;
            lifetime = 0.9f;
            lifetimeSpread = 0.4f;
            speed = 4.5f;
            speedSpread = 0.5f;
            coneAngle = 30;
            gravity = -1.5f;  // hot air carries them up
            drag = 1.2f;
            startSize = 0.38f;
            endSize = 0.06f;
            startColor = {1.0f, 0.97f, 0.7f, 1};
            endColor = {1.0f, 0.32f, 0.04f, 0};
            palette = {{1, 1, 1, 1}, {1, 0.85f, 0.55f, 1}, {1, 0.7f, 0.35f, 1}};
            spin = 0;
            break;
        case Preset::Confetti:
            // A festive pop of paper flakes in bright colours that flutter down.
            look = Look::Flakes;
            duration = 0.3f;
            loop = false;
            burst = 120;
            // With no rate the burst is everything; the duration only sets how long isEmitting()
            // stays true.
            rate = 0;
            lifetime = 3.0f;
            lifetimeSpread = 0.3f;
            speed = 7;
            speedSpread = 0.5f;
            coneAngle = 40;
            gravity = 4;
            drag = 1.6f;
            startSize = 0.22f;
            endSize = 0.18f;
            startColor = {1, 1, 1, 1};
            endColor = {1, 1, 1, 0};
            palette = {{0.95f, 0.2f, 0.3f, 1}, {1.0f, 0.78f, 0.1f, 1},  {0.15f, 0.75f, 0.35f, 1},
                       {0.2f, 0.5f, 0.95f, 1}, {0.9f, 0.35f, 0.85f, 1}, {1.0f, 0.5f, 0.1f, 1}};
            spin = 540;
            break;
    }
}

void ParticleEffect::created() {
    // Comes first because the preset may change `look`, which picks the material below.
    if (preset != Preset::Custom) applyPreset(preset);
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = "particles of " + sceneObject().path();
    // A renderer already on the object keeps its own materials; only its mesh is replaced.
    MeshRenderer* mr = getComponent<MeshRenderer>();
    if (!mr) {
        mr = &sceneObject().addComponent<MeshRenderer>();
        // Pieces of light or paper: not shaded by the sun, seen from both sides, blended at their edges.
        Material m = Material::unlit({1, 1, 1, 1});
        m.transparent = true;
        m.doubleSided = true;
        m.fog = false;
        if (look == Look::Sparks) {
            m.texture = glowTexture();
            m.emission = 1;
        }
        mr->materials = {m};
    }
    mr->mesh = mesh_;
}

void ParticleEffect::refreshMesh() {
    // Play() and Clear() still change the particles when there is no mesh yet; only the drawing is
    // skipped.
    if (!mesh_) return;
    buildMesh(*mesh_);
}

void ParticleEffect::shown() {
    if (playOnShown) Play();
}

void ParticleEffect::hidden() {
    Clear();
}

// A xorshift step, which needs a state other than zero: from zero it would give zero for ever. The
// top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
float ParticleEffect::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEffect::Play() {
    particles_.clear();
    // Unsigned arithmetic wraps, so negative seeds work too; a state that lands on zero is
    // replaced by 1 for the generator's sake.
    rng_ = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
    if (rng_ == 0) rng_ = 1;
    emitted_ = 0;
    emitting_ = true;
    startCycle();
    refreshMesh();
}

void ParticleEffect::startCycle() {
    cycleTime_ = 0;
    // A fraction left over from the previous cycle is dropped, not carried into the new one.
    owed_ = 0;
    emit(std::max(0, burst));
}

void ParticleEffect::Stop() {
    emitting_ = false;
}

void ParticleEffect::Clear() {
    particles_.clear();
    emitting_ = false;
    refreshMesh();
}

// Adds up to `count` particles at the object's origin. Those that don't fit under the cap are
// dropped, not owed for later. The random draws are taken in sequence from one generator, so
// adding or removing a draw changes every later particle for a given seed.
void ParticleEffect::emit(int count) {
    const int cap = std::clamp(maxParticles, 0, 100000);
    const float cone = glm::radians(sane(coneAngle, 0, 180));
    const float baseLife = sane(lifetime, 0, 1e4f);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) {
        Particle p;
        // A direction inside the cone about +y, spread evenly over its cap of the sphere.
        const float cosT = 1 - random01() * (1 - std::cos(cone));
        const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        const float phi = random01() * 6.2831853f;
        const glm::vec3 dir(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
        // The spread only slows particles down: speed 4.5 with spread 0.5 gives 2.25 to 4.5.
        const float v = sane(speed, 0, 1e4f) * (1 - sane(speedSpread, 0, 1) * random01());
        p.velocity = dir * v;
        // The floor keeps life above zero, since sizeOf() and colorOf() divide by it.
        p.life = std::max(1e-3f, baseLife * (1 - sane(lifetimeSpread, 0, 1) * random01()));
        p.tint = palette.empty() ? glm::vec4(1)
                                 : palette[std::min<std::size_t>(
                                       palette.size() - 1, static_cast<std::size_t>(random01() * palette.size()))];
        // The small push along z keeps the vector from being zero when all three draws are 0.5,
        // which normalize would turn into NaN.
        p.spinAxis =
            glm::normalize(glm::vec3(random01() - 0.5f, random01() - 0.5f, random01() - 0.5f) + glm::vec3(0, 0, 0.01f));
        p.angle = random01() * 360;
        particles_.push_back(p);
        ++emitted_;
    }
}

void ParticleEffect::update() {
    const float dt = time().delta;
    // While game time stands still, particles and mesh stay as they are.
    if (dt <= 0) return;
    // Negative gravity is allowed, so sane() with a low of 0 would not do; NaN and infinities
    // count as no gravity.
    const float g = std::isfinite(gravity) ? std::clamp(gravity, -1e4f, 1e4f) : 0.0f;
    // Held at zero so that a long frame stops a particle instead of reversing it: drag 1.6 over
    // 0.1 s keeps 0.84 of the velocity, over 1 s none.
    const float keep = std::max(0.0f, 1 - sane(drag, 0, 1e3f) * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= g * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.angle += spin * dt;
    }
    // The dead go before new ones are made, which frees their places under the cap. New particles
    // come after the movement step, so they are first drawn at age 0.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    emitMore(dt);
    refreshMesh();
}

// Splits the frame at cycle ends, so a loop that ends midway gets its new burst and spends the
// rest of the frame in the next cycle.
void ParticleEffect::emitMore(float dt) {
    if (!emitting_) return;
    const float cycle = sane(duration, 1e-3f, 1e6f);
    const float r = sane(rate, 0, 1e5f);
    float left = dt;
    // A very short looping cycle runs many times in one frame; the bound keeps a broken value from hanging it.
    for (int cycles = 0; left > 0 && emitting_ && cycles < 10000; ++cycles) {
        const float slice = std::min(left, cycle - cycleTime_);
        cycleTime_ += slice;
        left -= slice;
        // Whole particles are emitted and the fraction waits: a rate of 90 at 60 frames a second
        // owes 1.5, so one is made and 0.5 kept, then 2.0 gives two.
        owed_ += r * slice;
        const int n = static_cast<int>(owed_);
        owed_ -= static_cast<float>(n);
        emit(n);
        // The tolerance ends a cycle that rounding left a hair short of its length.
        if (cycleTime_ >= cycle - 1e-5f) {
            if (loop)
                startCycle();
            else
                emitting_ = false;
        }
    }
}

float ParticleEffect::sizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return std::max(0.0f, startSize + (endSize - startSize) * t);
}

glm::vec4 ParticleEffect::colorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return glm::clamp(glm::mix(startColor, endColor, t) * p.tint, glm::vec4(0), glm::vec4(1));
}

void ParticleEffect::buildMesh(Mesh& mesh) const {
    mesh.vertices.clear();
    mesh.indices.clear();
    mesh.submeshes.clear();
    // Upper bound for the reserves, since particles of no size are skipped below.
    const std::size_t quads = particles_.size() * (look == Look::Sparks ? 3 : 1);
    mesh.vertices.reserve(quads * 4);
    mesh.indices.reserve(quads * 6);
    for (const Particle& p : particles_) {
        const float h = sizeOf(p) * 0.5f;
        if (h <= 0) continue;
        // colorOf() clamps to 0..1, so the conversion to bytes cannot overflow.
        const glm::vec4 c = colorOf(p) * 255.0f;
        const glm::u8vec4 col(c);
        // `a` and `b` are half-edges from the particle's centre; the two triangles share the
        // diagonal from corner 0 to corner 2.
        auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 normal) {
            const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
            const glm::vec3 corners[4] = {-a - b, a - b, a + b, -a + b};
            const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i) mesh.vertices.push_back(Vertex{p.position + corners[i], normal, uvs[i], col});
            mesh.triangle(base, base + 1, base + 2);
            mesh.triangle(base, base + 2, base + 3);
        };
        if (look == Look::Sparks) {
            // Three crossed squares: a spark reads as a point of light from any side.
            quad({h, 0, 0}, {0, h, 0}, {0, 0, 1});
            quad({0, 0, h}, {0, h, 0}, {1, 0, 0});
            quad({h, 0, 0}, {0, 0, h}, {0, 1, 0});
        } else {
            // A flake is a rectangle 0.6 as high as it is wide, turned with its normal: size 0.22
            // gives 0.22 by 0.132.
            const glm::quat q = glm::angleAxis(glm::radians(p.angle), p.spinAxis);
            quad(q * glm::vec3(h, 0, 0), q * glm::vec3(0, h * 0.6f, 0), q * glm::vec3(0, 0, 1));
        }
    }
    mesh.touch();
}

}  // namespace sky

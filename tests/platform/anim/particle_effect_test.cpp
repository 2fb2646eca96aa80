/*
 * Tests the particle effect by stepping time and counting. Play() drops the old particles and
 * emits the burst at once, the rate then adds more until the duration ends, and each particle
 * lives out its lifetime. Size and colour are worked out from a particle's age when asked for, and
 * the live particles are turned into one mesh on the object's MeshRenderer.
 */
#include <gtest/gtest.h>

#include "platform/anim/ParticleEffect.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class ParticleEffectTest : public test::EngineTest {
protected:
    // Gives a live but silent effect: the preset and playOnShown are set while the object is
    // staged, so going live plays nothing and the test decides when to start.
    ParticleEffect& effect(ParticleEffect::Preset preset = ParticleEffect::Preset::Custom) {
        SceneObject& o = engine().createStagedObject("Fire");
        ParticleEffect& e = o.addComponent<ParticleEffect>();
        e.preset = preset;
        e.playOnShown = false;
        engine().goLive(o);
        return e;
    }
};

TEST_F(ParticleEffectTest, BurstAtOnceThenRateOverTheDurationThenLifetimeEndsIt) {
    ParticleEffect& e = effect();
    e.burst = 10;
    e.rate = 30;
    e.duration = 1;
    // No spread means every particle lives exactly 0.5 s, so the end can be timed.
    e.lifetime = 0.5f;
    e.lifetimeSpread = 0;
    EXPECT_FALSE(e.isAlive());
    e.Play();
    EXPECT_EQ(e.particles().size(), 10u);
    stepSeconds(0.5);
    // Half a second at 30 per second adds 15 to the burst of 10; the tolerance of 1 covers a
    // particle falling on either side of a frame.
    EXPECT_NEAR(static_cast<double>(e.emitted()), 10 + 15, 1);
    stepSeconds(0.5);
    EXPECT_NEAR(static_cast<double>(e.emitted()), 10 + 30, 1);
    EXPECT_FALSE(e.isEmitting());
    EXPECT_TRUE(e.isAlive()) << "the last ones are still flying";
    // The last particles, born near 1.0 s, are gone by 1.5 s; the clock now stands at 1.55 s.
    stepSeconds(0.55);
    EXPECT_FALSE(e.isAlive());
    EXPECT_EQ(e.emitted(), 40);
}

TEST_F(ParticleEffectTest, PlayStartsOverFromTheBeginningAndTheSameSeedGivesTheSameParticles) {
    ParticleEffect& e = effect(ParticleEffect::Preset::FireSparks);
    e.Play();
    // A copy, because the second Play() replaces the particles it came from.
    const auto first = e.particles().front().velocity;
    stepSeconds(0.3);
    // Makes sure the rate has added particles, or starting over would prove nothing.
    ASSERT_GT(e.emitted(), e.burst);
    e.Play();
    EXPECT_EQ(e.emitted(), e.burst);
    EXPECT_EQ(e.particles().size(), static_cast<std::size_t>(e.burst));
    EXPECT_EQ(e.particles().front().velocity, first);
    EXPECT_EQ(e.particles().front().age, 0.0f);
}

TEST_F(ParticleEffectTest, SizeAndColourFollowTheParticlesAge) {
    ParticleEffect& e = effect();
    e.startSize = 1;
    e.endSize = 0;
    e.startColor = {1, 1, 0, 1};
    e.endColor = {1, 0, 0, 0};
    e.lifetime = 1;
    e.lifetimeSpread = 0;
    e.burst = 1;
    e.Play();
    // Half of the one-second life, so each blended value is midway; 0.02 is slightly more than one
    // frame's share of it.
    stepSeconds(0.5);
    const auto& p = e.particles().at(0);
    EXPECT_NEAR(e.sizeOf(p), 0.5f, 0.02f);
    EXPECT_NEAR(e.colorOf(p).g, 0.5f, 0.02f);
    EXPECT_NEAR(e.colorOf(p).a, 0.5f, 0.02f);
}

TEST_F(ParticleEffectTest, PresetsLookTheirPart) {
    ParticleEffect& fire = effect(ParticleEffect::Preset::FireSparks);
    ParticleEffect& confetti = effect(ParticleEffect::Preset::Confetti);
    fire.Play();
    confetti.Play();
    stepSeconds(0.5);
    // Divides by the particle count, so it is meant for effects that still have particles.
    auto meanY = [](const ParticleEffect& e) {
        float y = 0;
        for (const auto& p : e.particles()) y += p.position.y;
        return y / static_cast<float>(e.particles().size());
    };
    EXPECT_GT(meanY(fire), 0.3f) << "sparks rise";
    for (const auto& p : fire.particles()) {
        const glm::vec4 c = fire.colorOf(p);
        EXPECT_GE(c.r, c.b) << "sparks are warm";
    }
    std::set<std::tuple<float, float, float>> colours;
    for (const auto& p : confetti.particles()) colours.insert({p.tint.r, p.tint.g, p.tint.b});
    EXPECT_GE(colours.size(), 5u) << "confetti comes in many colours";
    stepSeconds(2);
    EXPECT_LT(meanY(confetti), 1.5f) << "and flutters down";

    // Each effect draws through the mesh renderer it put on its object, rebuilt every frame.
    auto drawn = [](const ParticleEffect& e) {
        const MeshRenderer* mr = e.getComponent<MeshRenderer>();
        return mr && mr->mesh ? mr->mesh->indices.size() : 0u;
    };
    // A square is two triangles of three indices, so three squares take 18 and the single confetti
    // square takes 6.
    EXPECT_EQ(drawn(fire), fire.particles().size() * 18) << "three crossed squares each";
    EXPECT_EQ(drawn(confetti), confetti.particles().size() * 6);
    EXPECT_TRUE(fire.getComponent<MeshRenderer>()->material(0).transparent);
    fire.Clear();
    // No step in between: Clear() has to empty the mesh itself, or the old sparks would stay
    // drawn.
    EXPECT_EQ(drawn(fire), 0u);
}

TEST_F(ParticleEffectTest, ShowingPlaysHidingClearsAndOddValuesDoNotBreakIt) {
    ParticleEffect& e = effect();
    // The object is already live, so it is hidden and shown again to trigger the play; 20 is the
    // custom preset's burst.
    e.playOnShown = true;
    e.sceneObject().setActive(false);
    e.sceneObject().setActive(true);
    EXPECT_EQ(e.particles().size(), 20u);
    e.sceneObject().setActive(false);
    EXPECT_FALSE(e.isAlive());

    e.sceneObject().setActive(true);
    // maxParticles caps the burst: 5000 are asked for and 50 appear.
    e.burst = 5000;
    e.maxParticles = 50;
    // NaN, negative, infinite and zero settings go in together with looping; the count must stay
    // within the cap and the vertex x positions finite.
    e.rate = NAN;
    e.lifetime = -3;
    e.speed = INFINITY;
    e.duration = 0;
    e.loop = true;
    e.Play();
    EXPECT_EQ(e.particles().size(), 50u);
    step(30);
    EXPECT_LE(e.particles().size(), 50u);
    Mesh m;
    e.buildMesh(m);
    for (const auto& v : m.vertices) EXPECT_TRUE(std::isfinite(v.position.x));
}

}  // namespace
}  // namespace sky

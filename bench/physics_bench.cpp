// Cost of the string ray over many shown colliders, and of one physics step over many bodies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace sky;

// Spheres, boxes and capsules in turn, so that every size of scene holds the three kinds alike.
static void addColliderOfKind(SceneObject& body, int i) {
    switch (i % 3) {
        case 0:
            body.addComponent<SphereCollider>();
            break;
        case 1:
            body.addComponent<BoxCollider>();
            break;
        default:
            body.addComponent<CapsuleCollider>();
            break;
    }
}

static void BM_RaycastOverColliders(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject& pivot = engine.createObject("pivot");
        pivot.transform().setEulerAngles({0, float(i % 360), 0});
        SceneObject& body = engine.createObject("body", &pivot);
        body.transform().setLocalPosition({0, 5 + float(i % 7), 30});
        addColliderOfKind(body, i);
    }
    Physics& physics = engine.service<Physics>();
    RaycastHit hit;
    for (auto _ : state) benchmark::DoNotOptimize(physics.raycast({0, 8, 0}, {0.1f, 0.05f, 1}, hit));
    state.SetComplexityN(n);
}
BENCHMARK(BM_RaycastOverColliders)->Arg(3)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// Colliders scattered through a wide block of sky at the same density whatever their number, and a ray of
// unlimited length across it that passes through only a few of them: what the ray costs beyond the shapes
// it meets is the cost of skipping the rest.
static void BM_RaycastPastScatteredColliders(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    const float side = 40 * std::cbrt(float(n) / 1000);  // about one collider in 64 cubic units
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-side / 2, side / 2);
    for (int i = 0; i < n; ++i) {
        SceneObject& body = engine.createObject("body");
        // Leave a clear tube along the ray's line, so that every size meets the same few colliders at its end.
        glm::vec3 p(across(rng), across(rng), across(rng));
        if (std::abs(p.x) < 3 && std::abs(p.y) < 3) p.x += 6;
        body.transform().setLocalPosition(p);
        body.transform().setEulerAngles({0, float(i % 360), 0});
        addColliderOfKind(body, i);
    }
    for (int i = 0; i < 4; ++i) {
        SceneObject& end = engine.createObject("end");
        end.transform().setLocalPosition({0.2f * float(i), 0, side / 2 + 2 + float(i)});
        end.addComponent<SphereCollider>();
    }
    Physics& physics = engine.service<Physics>();
    RaycastHit hit;
    const glm::vec3 origin(0, 0, -side / 2 - 5);
    if (!physics.raycast(origin, {0, 0, 1}, hit)) state.SkipWithError("the ray meets nothing");
    for (auto _ : state) benchmark::DoNotOptimize(physics.raycast(origin, {0, 0, 1}, hit));
    state.SetComplexityN(n);
}
BENCHMARK(BM_RaycastPastScatteredColliders)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

static void BM_PhysicsStep(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto& rb = engine.createObject("body").addComponent<Rigidbody>();
        rb.velocity = {1, 0, 0};
        rb.drag = 0.1f;
    }
    Physics& physics = engine.service<Physics>();
    for (auto _ : state) physics.physicsStep(engine, 0.02f);
    state.SetComplexityN(n);
}
BENCHMARK(BM_PhysicsStep)->Arg(3)->Arg(10000)->Complexity(benchmark::oN);

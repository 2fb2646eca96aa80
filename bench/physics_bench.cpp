// Cost of the string ray over many shown colliders, and of one physics step over many bodies.
#include <benchmark/benchmark.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace sky;

static void BM_RaycastOverColliders(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject& pivot = engine.createObject("pivot");
        pivot.transform().setEulerAngles({0, float(i % 360), 0});
        SceneObject& body = engine.createObject("body", &pivot);
        body.transform().setLocalPosition({0, 5 + float(i % 7), 30});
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
    Physics& physics = engine.service<Physics>();
    RaycastHit hit;
    for (auto _ : state) benchmark::DoNotOptimize(physics.raycast({0, 8, 0}, {0.1f, 0.05f, 1}, hit));
    state.SetComplexityN(n);
}
BENCHMARK(BM_RaycastOverColliders)->Arg(3)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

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

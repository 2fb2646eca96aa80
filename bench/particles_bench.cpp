// Cost of one frame of a particle effect: the simulation step and the mesh it rebuilds for drawing.
#include <benchmark/benchmark.h>

#include "platform/anim/ParticleEffect.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

void BM_ParticleFrame(benchmark::State& state) {
    sky::Log::get().setEcho(false);
    sky::Engine engine(1);
    sky::ParticleEffect& e = engine.createObject("Fire").addComponent<sky::ParticleEffect>();
    e.applyPreset(sky::ParticleEffect::Preset::FireSparks);
    e.loop = true;
    e.maxParticles = static_cast<int>(state.range(0));
    e.burst = e.maxParticles;
    e.lifetime = 1e4f;  // keep every particle alive so each frame moves the full count
    e.Play();
    for (auto _ : state) {
        engine.frame(1.0 / 60.0);
        benchmark::DoNotOptimize(e.particles().data());
    }
    state.counters["particles"] = static_cast<double>(e.particles().size());
}
BENCHMARK(BM_ParticleFrame)->Arg(120)->Arg(400)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

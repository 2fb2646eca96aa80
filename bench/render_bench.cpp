// Frames per second of the 3D renderer offscreen at 1280x720: the rooftop demo sky against a scene with
// nothing but the default sky, in the same run. Run it through bench/render_bench.sh, which pins software
// GL to two threads (LP_NUM_THREADS=2) and the offscreen video driver.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Gl.h"
#include "platform/render/Graphics.h"
#include "platform/render/Renderer.h"

namespace {

void runScene(benchmark::State& state, const char* scene) {
    sky::Log::get().setEcho(false);
    sky::WindowOptions w;
    w.offscreen = true;
    w.msaaSamples = 0;
    w.width = 1280;
    w.height = 720;
    std::string error;
    auto window = sky::SdlWindow::open(w, error);
    if (!window) {
        state.SkipWithError(("no offscreen GL context: " + error).c_str());
        return;
    }
    {
        sky::Engine engine(3);
        sky::installGraphics(engine, *window);
        if (!engine.service<sky::SceneManager>().open(scene)) {
            state.SkipWithError("the scene did not open");
            return;
        }
        for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60.0);  // shaders built, meshes uploaded
        glFinish();
        for (auto _ : state) {
            engine.frame(1.0 / 60.0);
            glFinish();
        }
        const auto& stats = engine.service<sky::Renderer>().stats();
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["drawCalls"] = stats.drawCalls;
        state.counters["triangles"] = stats.triangles;
    }
}

void BM_FrameEmptyScene(benchmark::State& state) { runScene(state, "Empty"); }
void BM_FrameRooftopDemo(benchmark::State& state) { runScene(state, "RooftopDemo"); }

BENCHMARK(BM_FrameEmptyScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameRooftopDemo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

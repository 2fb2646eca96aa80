// How long the interface takes each frame to lay out, record and route presses for a screen of the
// size the game's menus reach (a few hundred widgets), headless (no GL: the cost is ours, not the driver's).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace sky {
namespace {

/// A grid of `cells` shop tiles, each a panel with a button, a price text and a title text.
void buildShop(Engine& e, int cells) {
    SceneObject& canvas = e.createObject("Canvas");
    canvas.addComponent<Canvas>();
    for (int i = 0; i < cells; ++i) {
        SceneObject& tile = e.createObject("Tile" + std::to_string(i), &canvas);
        tile.addComponent<RectTransform>().place({0.5f, 0.5f}, {-800.0f + (i % 10) * 170, -400.0f + (i / 10) * 130},
                                                 {160, 120});
        tile.addComponent<Image>().style = ImageStyle::Panel;
        SceneObject& buy = e.createObject("Buy", &tile);
        buy.addComponent<RectTransform>().place({0.5f, 0}, {0, 10}, {140, 40});
        buy.addComponent<Image>().style = ImageStyle::Button;
        buy.addComponent<Button>();
        SceneObject& price = e.createObject("Price", &buy);
        price.addComponent<RectTransform>().stretch();
        const std::string amount = std::to_string(500 * (i + 1));
        price.addComponent<Text>().text = "$" + amount;
        SceneObject& title = e.createObject("Title", &tile);
        title.addComponent<RectTransform>().place({0.5f, 1}, {0, -10}, {150, 40});
        title.addComponent<Text>().text = "Kite " + std::to_string(i + 1);
    }
}

void BM_InterfaceFrame(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine;
    Ui& ui = engine.service<Ui>();
    buildShop(engine, static_cast<int>(state.range(0)));
    engine.frame(1.0 / 60);  // glyphs are made on first use; measure the frames after
    for (auto _ : state) {
        ui.render(engine, RenderPhase::Ui);
        benchmark::DoNotOptimize(ui.drawn(RenderPhase::Ui).vertices().size());
    }
    state.counters["vertices"] = static_cast<double>(ui.drawn(RenderPhase::Ui).vertices().size());
}
BENCHMARK(BM_InterfaceFrame)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PressRouting(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine;
    Ui& ui = engine.service<Ui>();
    buildShop(engine, 100);
    engine.frame(1.0 / 60);
    for (auto _ : state) benchmark::DoNotOptimize(ui.pressButton("Canvas/Tile57/Buy").pressed);
}
BENCHMARK(BM_PressRouting)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sky

// The game in a browser page: the canvas, the page's events, saved progress in IndexedDB and the browser's
// own frame clock. With "?drive" in the address the automation driver answers commands from the page
// (Module.skycutDrive) and time moves only when a command moves it, as with --drive on the desktop.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/Driver.h"
#include "app/Scenes.h"
#include "platform/backend/web/WebDevice.h"
#include "platform/backend/web/WebInput.h"
#include "platform/backend/web/WebSaves.h"
#include "platform/backend/web/WebWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/ui/Ui.h"

namespace sky::app {

namespace {

/// Longest real frame the game is given: a tab that was in the background comes back without a leap.
constexpr double kLongestFrame = 1.0 / 3.0;

/// What the page's address asks for: "?drive&scene=NAME&seed=N&dt=SECONDS", as the desktop's command line.
struct PageOptions {
    bool drive = false;
    std::string scene;
    std::uint64_t seed = 12345;
    double dt = 1.0 / 60.0;  ///< the driver's fixed frame time
};

/// One value of the page's query string, or null when absent. The caller frees it.
EM_JS(char*, queryValue, (const char* name), {
    var params = new URLSearchParams(window.location.search);
    var key = UTF8ToString(name);
    if (!params.has(key)) return 0;
    var v = params.get(key) || "";
    var n = lengthBytesUTF8(v) + 1;
    var s = _malloc(n);
    stringToUTF8(v, s, n);
    return s;
});

EM_JS(void, tellPage, (const char* what, const char* detail), {
    if (Module.skycutPage) Module.skycutPage(UTF8ToString(what), UTF8ToString(detail));
});

bool readQuery(const char* name, std::string& out) {
    char* v = queryValue(name);
    if (!v) return false;
    out = v;
    std::free(v);
    return true;
}

PageOptions readPageOptions() {
    PageOptions o;
    std::string v;
    o.drive = readQuery("drive", v);
    if (readQuery("scene", v)) o.scene = v;
    if (readQuery("seed", v)) {
        char* end = nullptr;
        const unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
        if (end && *end == '\0' && !v.empty())
            o.seed = seed;
        else
            logError("The page's seed \"" + v + "\" is not a whole number; using the default");
    }
    if (readQuery("dt", v)) {
        char* end = nullptr;
        const double dt = std::strtod(v.c_str(), &end);
        if (end && *end == '\0' && !v.empty() && dt > 0 && dt <= kLongestFrame)
            o.dt = dt;
        else
            logError("The page's dt \"" + v + "\" is not a frame time above 0 and at most 0.333 s; using 1/60");
    }
    return o;
}

/// Everything the page keeps alive between frames.
struct WebGame {
    PageOptions options;
    std::unique_ptr<WebWindow> window;
    std::unique_ptr<Engine> engine;  // before the window goes, so that GL objects are freed while it is there
    std::unique_ptr<WebInput> input;
    std::unique_ptr<Driver> driver;
    double last = 0;
    bool drawn = false;
    bool quit = false;
    bool toldLost = false;

    ~WebGame() {
        driver.reset();
        input.reset();
        engine.reset();
    }
};

std::unique_ptr<WebGame> gGame;

void closeGame() {
    emscripten_cancel_main_loop();
    logInfo("The game closed");
    gGame.reset();
    tellPage("closed", "");
}

void frame(void*) {
    WebGame& g = *gGame;
    if (g.quit || (g.driver && g.driver->quitRequested())) {
        closeGame();
        return;
    }
    g.window->pollEvents();
    if (g.window->contextLost()) {
        if (!g.toldLost) logError("The browser took the drawing surface away; reload the page to play on");
        g.toldLost = true;
        return;
    }
    refreshDisplay(g.engine->service<Display>(), *g.window);
    if (g.driver) return;  // time moves only when a command moves it
    g.input->beforeFrame();
    const double now = g.window->seconds();
    const double dt = g.last > 0 ? std::min(now - g.last, kLongestFrame) : 1.0 / 60.0;
    g.last = now;
    g.engine->frame(dt);
    if (!g.drawn) {
        g.drawn = true;
        tellPage("drawn", "");
    }
}

int start() {
    auto g = std::make_unique<WebGame>();
    g->options = readPageOptions();

    WebWindowOptions w;
    // The driver's client reads the canvas between frames; without it the antialiasing is worth its cost.
    w.preserveDrawing = g->options.drive;
    std::string error;
    g->window = WebWindow::open(w, error);
    if (!g->window) {
        logError("skycut: cannot draw: " + error);
        tellPage("failed", ("This browser cannot draw the game: " + error).c_str());
        return 3;
    }
    logInfo("WebGL: " + g->window->glRenderer());

    installWebSaves();
    PreferenceStore::useDataDir(webSaveDir());
    g->engine = std::make_unique<Engine>(g->options.seed);
    Engine& engine = *g->engine;
    engine.service<PreferenceStore>();  // opened now, so that a damaged store is reported at start-up
    installGraphics(engine, *g->window);
    WebGame* game = g.get();
    installWebDevice(engine, [game] { game->quit = true; });
    g->input = std::make_unique<WebInput>(engine.service<Input>(), *g->window);
    engine.service<Ui>();

    const std::string scene = g->options.scene.empty() ? firstScene(engine) : g->options.scene;
    if (!startScene(engine, scene, error)) {
        logError("skycut: " + error);
        tellPage("failed", ("The game could not start: " + error).c_str());
        return 2;
    }
    if (g->options.drive) {
        DriverOptions d;
        d.dt = g->options.dt;
        d.canScreenshot = true;
        d.scene = scene;
        d.afterFrame = [game] {
            game->window->pollEvents();
            refreshDisplay(game->engine->service<Display>(), *game->window);
            game->input->beforeFrame();
            return !game->quit;
        };
        g->driver = std::make_unique<Driver>(engine, d);
    }
    gGame = std::move(g);
    tellPage("started", scene.c_str());
    emscripten_set_main_loop_arg(frame, nullptr, 0, false);
    return 0;
}

}  // namespace

}  // namespace sky::app

/// The page's automation hook: one command line in, one JSON answer out (docs/automation.md). The answer is
/// allocated for the page, which hands it back to skycut_free.
extern "C" EMSCRIPTEN_KEEPALIVE char* skycut_drive(const char* line) {
    using namespace sky::app;
    std::string answer;
    if (!gGame)
        answer = R"({"ok":false,"error":"the game is not running"})";
    else if (!gGame->driver)
        answer = R"({"ok":false,"error":"open the page with ?drive to drive it"})";
    else
        answer = gGame->driver->handle(line ? line : "");
    char* out = static_cast<char*>(std::malloc(answer.size() + 1));
    if (out) std::memcpy(out, answer.c_str(), answer.size() + 1);
    return out;
}

extern "C" EMSCRIPTEN_KEEPALIVE void skycut_free(char* p) {
    std::free(p);
}

int main() {
    return sky::app::start();
}

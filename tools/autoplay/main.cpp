// skycut_autoplay: plays levels of "GamePlay" with the autoplayer and prints how each went.
//
//   skycut_autoplay [--levels A-B] [--passive] [--dt SECONDS] [--limit SECONDS]
//                   [--screenshot DIR --size WxH --fight-seconds S]
//
// With --screenshot, each level is drawn offscreen and a picture DIR/levelNN.png is taken once the player has
// fought for S seconds of game time (mid-fight), or at the end of the run if it never fights that long.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "autoplay/Autoplayer.h"
#include "combat/KiteAiScript.h"
#include "combat/KiteController.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Ui.h"

namespace {

// Parses the options, then plays each level in the range and turns its LevelRun into a table row
// and the exit code. A Shot lives on main's stack for one level and travels through playLevel as
// the untyped context: afterFrame adds up fight time in it and calls capture once there is enough.
// main calls capture itself after the run if no picture was taken. The exit code is 0 when each
// level ended as its mode expects, 1 when some did not, 2 for bad arguments and 3 when no
// offscreen window opens.
struct Shot {
    std::string file;
    double fightSeconds = 1.5;
    double fought = 0;
    bool taken = false;
};

// Needs both a Display and a Renderer in the engine and returns false without them. A failed write
// leaves `taken` false, so afterFrame tries again on the next frame.
bool capture(sky::Engine& engine, Shot& shot) {
    const sky::Display* display = engine.findService<sky::Display>();
    sky::Renderer* renderer = engine.findService<sky::Renderer>();
    if (!display || !renderer) return false;
    shot.taken = renderer->captureFrame(*display).writePng(shot.file);
    return shot.taken;
}

// `context` must point to a Shot. It returns true in all cases, so it never cuts a run short.
bool afterFrame(sky::Engine& engine, void* context) {
    Shot& shot = *static_cast<Shot*>(context);
    const sky::KiteController* kite = engine.findFirstActive<sky::KiteController>();
    if (std::getenv("SKYCUT_AUTOPLAY_TRACE") && kite) {
        int draining = 0;
        std::string lives;
        for (sky::KiteAiScript* r : engine.findAllActive<sky::KiteAiScript>()) {
            // A dead rival still appears in the trace line but is not counted as draining.
            draining += r->isinPeecha && !r->dead();
            lives += " " + r->sceneObject().name() + (r->isinPeecha ? "*" : "") + "=" + std::to_string(int(r->life));
        }
        const glm::vec3 p = kite->transform().position();
        std::printf("  t=%6.2f life=%6.1f caught=%d fight=%d draining=%d kite=(%.1f %.1f %.1f)%s\n", engine.time().time,
                    kite->life, kite->isInPeecha, kite->fighting(), draining, p.x, p.y, p.z, lives.c_str());
    }
    // The sum is never reset within a level, so several short entanglements add up: 1.0 s and then
    // 0.5 s reach the default 1.5 s.
    if (kite && kite->fighting() && kite->isInPeecha) shot.fought += engine.time().delta;
    if (!shot.taken && !shot.file.empty() && shot.fought >= shot.fightSeconds) capture(engine, shot);
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: skycut_autoplay [--levels A-B] [--passive] [--dt S] [--limit S] "
                 "[--screenshot DIR [--size WxH] [--fight-seconds S]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1, last = 30, width = 1280, height = 720;
    double dt = 1.0 / 60, limit = 300;
    bool passive = false;
    std::string shots;
    double fightSeconds = 1.5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches no branch and ends in usage().
        const bool more = i + 1 < argc;
        if (a == "--levels" && more) {
            const std::string r = argv[++i];
            // "3-7" gives 3 to 7 and "5" gives level 5 alone; "7-" makes last 0, which the range
            // check below rejects.
            const auto dash = r.find('-');
            first = std::atoi(r.substr(0, dash).c_str());
            last = dash == std::string::npos ? first : std::atoi(r.substr(dash + 1).c_str());
        } else if (a == "--passive") {
            passive = true;
        } else if (a == "--dt" && more) {
            dt = std::atof(argv[++i]);
        } else if (a == "--limit" && more) {
            limit = std::atof(argv[++i]);
        } else if (a == "--screenshot" && more) {
            shots = argv[++i];
        } else if (a == "--size" && more) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage();
        } else if (a == "--fight-seconds" && more) {
            fightSeconds = std::atof(argv[++i]);
        } else {
            return usage();
        }
    }
    // atof and atoi return 0 for text that is not a number, so such a level, step or limit is
    // caught here too.
    if (first < 1 || last < first || dt <= 0 || dt > 1.0 / 3 || limit <= 0) return usage();

    // Declared outside the loop because one window serves all levels and must outlive each engine
    // that draws to it.
    std::unique_ptr<sky::SdlWindow> window;
    if (!shots.empty()) {
        sky::WindowOptions w;
        w.offscreen = true;
        w.msaaSamples = 0;
        w.width = width;
        w.height = height;
        std::string why;
        window = sky::SdlWindow::open(w, why);
        if (!window) {
            std::fprintf(stderr, "skycut_autoplay: cannot draw offscreen: %s\n", why.c_str());
            return 3;
        }
        std::filesystem::create_directories(shots);
    }
    sky::Log::get().setEcho(false);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "skycut_autoplay";
    // Cleared once before the first level, so files left by an earlier run cannot affect this one.
    std::filesystem::remove_all(data);
    sky::PreferenceStore::useDataDir(data);

    std::printf("level  rivals  result  seconds  life left\n");
    int failures = 0;
    for (int level = first; level <= last; ++level) {
        sky::Engine engine(1234);
        engine.installService<sky::Audio>(std::make_unique<sky::Audio>(sky::AudioOptions{false, ""}));
        if (window)
            sky::installGraphics(engine, *window);
        else
            sky::installHeadless(engine, width, height);
        engine.service<sky::Ui>();
        Shot shot;
        char name[32];
        std::snprintf(name, sizeof name, "/level%02d.png", level);
        if (!shots.empty()) shot.file = shots + name;
        shot.fightSeconds = fightSeconds;
        sky::Autoplayer::Options options;
        options.letsOut = !passive;
        const sky::LevelRun run =
            sky::playLevel(engine, level, options, limit, dt,
                           window || std::getenv("SKYCUT_AUTOPLAY_TRACE") ? &afterFrame : nullptr, &shot);
        // Must run while this level's engine still exists, since capture reads the final frame
        // from it.
        if (window && !shot.taken) capture(engine, shot);
        if (!run.problem.empty()) {
            std::printf("%5d  %s\n", level, run.problem.c_str());
            ++failures;
            continue;
        }
        std::printf("%5d  %6d  %-6s  %7.1f  %9.1f\n", level, run.rivals,
                    run.won    ? "won"
                    : run.lost ? "lost"
                               : "-",
                    run.seconds, run.lifeLeft);
        // A run that hits the time limit has neither flag set, so it counts as a failure in both
        // modes.
        failures += passive ? !run.lost : !run.won;
    }
    return failures == 0 ? 0 : 1;
}

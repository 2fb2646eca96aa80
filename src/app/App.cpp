#include "app/App.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/Scenes.h"
#include "app/StartUp.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/HeapTuning.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Desktop.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/render/ProgramCache.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Ui.h"

namespace sky::app {

namespace {

/// The desktop backend: linked in (the tests and tools), or loaded once from its module beside the executable,
/// the first time a run needs a window or the player's data folder. Null with `error` filled when it cannot be.
const DesktopBackend* loadDesktop(std::string& error) {
    if (const DesktopBackend* linked = desktopBackend()) return linked;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path module = (ec ? std::filesystem::path() : exe.parent_path()) / SKYCUT_DESKTOP_MODULE;
        // Kept open for the rest of the run: its code stays in use until the process ends.
        if (!dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            const char* why = dlerror();
            failure = "the desktop backend cannot be loaded: " + std::string(why ? why : module.string());
        } else if (!desktopBackend()) {
            failure = "the desktop backend " + module.string() + " installs nothing";
        }
    }
    error = failure;
    return desktopBackend();
}

std::filesystem::path userDataDir() {
    std::string error;
    if (const DesktopBackend* desktop = loadDesktop(error)) return desktop->userDataDir();
    logError("No per-user data folder (" + error +
             "); progress lasts only while the game runs. Start the game with --data-dir DIR to keep it.");
    return {};
}

bool writeScreenshot(Engine& engine, const std::string& path) {
    const Display* display = engine.findService<Display>();
    Renderer* renderer = engine.findService<Renderer>();
    if (!display || !display->hasGl || !renderer) {
        logError(path + ": no screenshot without drawing (run with --offscreen)");
        return false;
    }
    if (!renderer->captureFrame(*display).writePng(path)) return false;
    logInfo("Screenshot written to " + path);
    return true;
}

/// Opens the window a GL mode asks for; null with the message printed when there is none. `driverStarted` runs
/// once the video driver is up, before the GL driver loads.
std::unique_ptr<DesktopWindow> openGameWindow(const AppOptions& o, std::function<void()> driverStarted) {
    WindowOptions w;
    w.driverStarted = std::move(driverStarted);
    w.width = o.width;
    w.height = o.height;
    w.offscreen = o.mode == AppOptions::Mode::Offscreen;
    w.fullscreen = o.fullscreen;
    // Software GL draws every extra sample; offscreen pictures stay sharp enough without.
    if (w.offscreen) w.msaaSamples = 0;
    std::string error;
    std::unique_ptr<DesktopWindow> window;
    if (const DesktopBackend* desktop = loadDesktop(error)) window = desktop->openWindow(w, error);
    if (!window) {
        if (w.offscreen)
            std::fprintf(stderr,
                         "skycut: cannot draw offscreen: %s\n"
                         "Run with --headless to play without drawing.\n",
                         error.c_str());
        else
            std::fprintf(stderr,
                         "skycut: no display found (%s).\n"
                         "Run with --offscreen to draw without a display (software GL works, e.g. for "
                         "--screenshot), or with --headless to run without drawing.\n",
                         error.c_str());
        return nullptr;
    }
    logInfo("OpenGL: " + window->glRenderer());
    return window;
}

/// Saved progress lives in the per-user data folder unless --data-dir names another one.
std::filesystem::path dataDirOf(const AppOptions& o) {
    return o.dataDir.empty() ? userDataDir() : std::filesystem::path(o.dataDir);
}

/// Opens the preference store on a thread of its own, apart from the engine: opening checks the file and empties
/// its write-ahead log into it, which waits for the disk (from a few to a few dozen milliseconds). The thread
/// starts now, so call it before the window loads its libraries: while a library loads, no thread can start.
std::future<std::unique_ptr<PreferenceStore>> openPrefsMeanwhile(const std::filesystem::path& dataDir) {
    PreferenceStore::useDataDir(dataDir);
    return std::async(std::launch::async, [] { return std::make_unique<PreferenceStore>(); });
}

int runGame(const AppOptions& o) {
    // Declared before the engine, so that the engine's GL objects are freed while the context is still there.
    std::unique_ptr<DesktopWindow> window;
    Engine engine(o.seed);
    const std::string scene = o.scene.empty() ? firstScene(engine) : o.scene;
    std::filesystem::path dataDir;
    std::future<std::unique_ptr<PreferenceStore>> prefs;
    if (o.hasGlMode()) {
        // Loading the GL driver takes most of a start: the scene is read and built, the sound device opened and
        // the first frame's meshes and glyphs made meanwhile, on a worker that alone uses the engine until it
        // is waited for, and the saved progress is opened on a thread of its own. The threads start once SDL's
        // video driver is up, as the scene's sounds are decoded through SDL, whose settings are not for reading
        // while its driver starts.
        std::future<void> prepared;
        auto meanwhile = [&] {
            dataDir = dataDirOf(o);
            prefs = openPrefsMeanwhile(dataDir);
            prepared = prepareStartMeanwhile(engine, scene);
        };
        window = openGameWindow(o, meanwhile);
        // A backend that never says its driver is up has the preparing done now.
        if (!prepared.valid() && window) meanwhile();
        if (prepared.valid()) prepared.get();
        if (!window) return 3;
        // The game will run: the sound device opened meanwhile is taken over (a run that cannot start says nothing
        // of sound).
        engine.service<Audio>();
        // The saved progress opened meanwhile (a damaged or unwritable store was reported as it opened).
        engine.installService<PreferenceStore>(prefs.get());
    } else {
        dataDir = dataDirOf(o);
        PreferenceStore::useDataDir(dataDir);
        engine.service<PreferenceStore>();  // opened now, so that a damaged or unwritable store is reported at start-up
    }
    std::shared_ptr<void> input;
    if (window) {
        input = window->attach(engine);
        // The shaders linked in an earlier run are kept beside the saved progress.
        if (!dataDir.empty())
            engine.installService<ProgramCache>(std::make_unique<ProgramCache>(dataDir / ProgramCache::kFileName));
    } else {
        installHeadless(engine, o.width, o.height);
    }

    // The interface runs in every mode, so that canvases and immediate-mode controls are laid out and pressed.
    engine.service<Ui>();

    std::string error;
    if (!startScene(engine, scene, error)) {
        std::fprintf(stderr, "skycut: %s\n", error.c_str());
        return 2;
    }

    if (o.drive) {
        DriverOptions d;
        d.dt = o.fixedDt();
        d.canScreenshot = window != nullptr;
        d.scene = scene;
        // A visible window shows each frame the script runs (a demo); closing it ends the run. An offscreen one
        // presents too, so that its frames are drawn as they run and frame rates count drawn frames.
        if (window)
            d.afterFrame = [&window, &engine] {
                Window& w = window->window();
                if (!w.pollEvents()) return false;
                refreshDisplay(engine.service<Display>(), w);
                w.present();
                return true;
            };
        return runDriveOnStdio(engine, d);
    }

    long long ran = 0;
    if (!window) {
        ran = o.frames > 0 ? o.frames : 300;
        runHeadless(engine, ran, o.fixedDt());
    } else if (window->window().offscreen()) {
        ran = window->runFrames(engine, o.frames > 0 ? o.frames : 1, o.fixedDt());
    } else {
        ran = window->runFrames(engine, o.frames, o.dt);
    }
    logInfo("Ran " + std::to_string(ran) + " frames, " + std::to_string(engine.time().time) + " s of game time");
    if (!o.screenshot.empty() && !writeScreenshot(engine, o.screenshot)) return 1;
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    tuneHeapForGame();
    AppOptions o;
    std::string error;
    if (!parseCommandLine(argc, argv, o, error)) {
        std::fprintf(stderr, "skycut: %s\n%s", error.c_str(), usage());
        return 2;
    }
    if (o.help) {
        std::fputs(usage(), stdout);
        return 0;
    }
    return runGame(o);
}

}  // namespace sky::app

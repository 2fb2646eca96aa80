#include "platform/backend/sdl/SdlWindow.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(SKYCUT_SANITIZE)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/engine/Log.h"

namespace sky {

namespace {

SdlWindow* gCurrent = nullptr;

/// The longest an offscreen present waits for the frame before last to be drawn: far beyond any frame, short of
/// a hang when a driver never signals.
constexpr GLuint64 kFrameWaitNs = 2'000'000'000;

struct Listener {
    int id;
    SdlWindow::EventListener fn;
};
std::vector<Listener>& listeners() {
    static std::vector<Listener> all;
    return all;
}
int gNextListener = 1;

#if defined(SKYCUT_SANITIZE)
/// Sanitizer builds only: the GL driver's libraries stay loaded until the process ends, so that the leak report
/// can name them and the suppression file (tests/lsan.supp) can let the driver's own leaks go. Unloaded, their
/// allocations show as an unknown module that no suppression can name.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "dri") || std::strstr(name, "gallium") || std::strstr(name, "mesa") ||
                         std::strstr(name, "GLX") || std::strstr(name, "EGL") || std::strstr(name, "LLVM")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keepGlDriverLoaded() {}
#endif

std::string sdlError(const std::string& what) {
    return what + ": " + SDL_GetError();
}

/// True for a renderer that draws on the CPU (llvmpipe, softpipe), asked of the current context.
bool softwareRenderer() {
    const GLubyte* r = glGetString(GL_RENDERER);
    if (!r) return false;
    const std::string_view name(reinterpret_cast<const char*>(r));
    return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
}

/// Lets go of what open() started (SDL counts each start of a part).
void quitVideo() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace

int SdlWindow::addEventListener(EventListener listener) {
    const int id = gNextListener++;
    listeners().push_back({id, std::move(listener)});
    return id;
}

void SdlWindow::removeEventListener(int id) {
    std::erase_if(listeners(), [id](const Listener& l) { return l.id == id; });
}

bool SdlWindow::makeWindow(SdlWindow& w, const WindowOptions& options, std::uint32_t flags, int samples,
                           std::string& error) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    w.window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                 options.height, flags);
    if (!w.window_) {
        error = sdlError("the window could not be opened");
        return false;
    }
    w.context_ = SDL_GL_CreateContext(w.window_);
    if (w.context_) return true;
    error = sdlError(options.gles ? "no OpenGL ES 3.0 context" : "no OpenGL 3.3 core context");
    SDL_DestroyWindow(w.window_);
    w.window_ = nullptr;
    return false;
}

void SdlWindow::dropWindow(SdlWindow& w) {
    SDL_GL_DeleteContext(w.context_);
    w.context_ = nullptr;
    SDL_DestroyWindow(w.window_);
    w.window_ = nullptr;
}

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& options, std::string& error) {
    if (gCurrent) {
        error = "a window is already open";
        return nullptr;
    }
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Without a Wayland session SDL's Wayland probe only prints noise before failing; skip it.
    if (!options.offscreen && !SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = sdlError("SDL could not start a video driver");
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (options.offscreen && (!driver || std::string_view(driver) != "offscreen")) {
        error = std::string("the offscreen video driver could not be selected (running: ") +
                (driver ? driver : "none") + ")";
        quitVideo();
        return nullptr;
    }

    // With no display SDL falls back to a driver that shows nothing; unless that was asked for, the
    // player would be looking at nothing.
    const std::string_view running = driver ? driver : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (!options.offscreen && (running == "offscreen" || running == "dummy" || running.empty()) &&
        !(requested && running == requested)) {
        error = "SDL fell back to its \"" + std::string(running) + "\" video driver";
        quitVideo();
        return nullptr;
    }

    // SDL's hints are set above and read, unlocked, by SDL on any thread (decoding a sound, say).
    if (options.driverStarted) options.driverStarted();

    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // SDL_VIDEODRIVER=offscreen in the environment asks for the same thing as the option.
    w->offscreen_ = options.offscreen || (driver && std::string_view(driver) == "offscreen");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (w->offscreen_) flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (options.fullscreen && !w->offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // Software GL pays for every extra sample on every pixel, and a multisampled window costs it a long wait to
    // make, so the window is first made plain and hidden; it is kept, and shown, when the driver turns out to
    // draw on the CPU. A hardware driver gets the window again with the samples asked for, or plain when it
    // refuses them.
    const bool wantsSamples = options.msaaSamples > 0;
    if (!makeWindow(*w, options, wantsSamples ? flags | SDL_WINDOW_HIDDEN : flags, 0, error)) {
        quitVideo();
        return nullptr;
    }
    if (wantsSamples) {
        if (softwareRenderer()) {
            if (!w->offscreen_) SDL_ShowWindow(w->window_);
        } else {
            dropWindow(*w);
            if (!makeWindow(*w, options, flags, options.msaaSamples, error) &&
                !makeWindow(*w, options, flags, 0, error)) {
                quitVideo();
                return nullptr;
            }
        }
    }
    keepGlDriverLoaded();
    if (SDL_GL_MakeCurrent(w->window_, w->context_) != 0) {
        error = sdlError("the OpenGL context could not be made current");
        SDL_GL_DeleteContext(w->context_);
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
        w->context_ = nullptr;
        quitVideo();
        return nullptr;
    }
    if (options.vsync && !w->offscreen_) {
        // Adaptive vsync where there is one, else plain vsync; neither is fatal.
        if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0)
            logInfo("Vsync is not available: " + std::string(SDL_GetError()));
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    gCurrent = w.get();
    return w;
}

SdlWindow::~SdlWindow() {
    if (lastFrameDrawn_) glDeleteSync(static_cast<GLsync>(lastFrameDrawn_));
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (gCurrent == this) gCurrent = nullptr;
    quitVideo();
}

glm::ivec2 SdlWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 SdlWindow::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void SdlWindow::handleOwnEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window_)) quit_ = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0))
                setFullscreen(!fullscreen());
            break;
        default:
            break;
    }
}

bool SdlWindow::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A listener may add or remove listeners; walk a copy.
        const std::vector<Listener> now = listeners();
        for (const Listener& l : now) l.fn(e);
        handleOwnEvent(e);
    }
    return !quit_;
}

void SdlWindow::present() {
    // Offscreen too: the swap is where the driver lets go of the frame's buffers.
    SDL_GL_SwapWindow(window_);
    if (!padsStarted_) {
        // Game pads are welcome but not needed, and not before the first frame is up: looking for them walks the
        // system's input devices and starts a thread of their own. A pad found says so as it would when plugged
        // in (SDL_CONTROLLERDEVICEADDED).
        padsStarted_ = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) logInfo(sdlError("Game pads are not available"));
    }
    if (!offscreen_) return;
    // Nothing shows an offscreen window's frames, so nothing makes software GL finish drawing them: unbounded,
    // the game runs dozens of frames ahead of the drawing, each queued frame holding copies of its buffers
    // (hundreds of MiB), and frame rates count frames not drawn yet. Like a swap chain of two, the next frame
    // starts once the one before this was drawn.
    GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (lastFrameDrawn_) {
        GLsync previous = static_cast<GLsync>(lastFrameDrawn_);
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNs);
        glDeleteSync(previous);
    }
    lastFrameDrawn_ = drawn;
}

void SdlWindow::finishDrawing() {
    glFinish();
}

void SdlWindow::setFullscreen(bool on) {
    if (offscreen_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        logError("Fullscreen could not be switched: " + std::string(SDL_GetError()));
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

double SdlWindow::seconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

std::string SdlWindow::glRenderer() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "unknown";
}

}  // namespace sky

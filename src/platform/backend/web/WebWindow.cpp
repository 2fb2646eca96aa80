/*
 * Ties a canvas on the page to a WebGL2 context and keeps two sizes for it: points_ in CSS units
 * and drawable_ in device pixels. open creates the context, makes it current and takes the first
 * measurement; from then on pollEvents measures again, so a resized page or a changed pixel ratio
 * takes effect at the next poll. The window owns the context and destroys it with itself. Whether
 * the page is fullscreen is not stored but asked of the browser each time.
 */
#include "platform/backend/web/WebWindow.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace sky {

namespace {

/// A phone at a pixel ratio of 3 or 4 would draw up to 16 times the pixels of its CSS size; beyond this the
/// canvas is drawn at a lower ratio and the browser scales it up.
constexpr double kMaxPixelRatio = 2.5;

}  // namespace

std::unique_ptr<WebWindow> WebWindow::open(const WebWindowOptions& options, std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = options.antialias ? EM_TRUE : EM_FALSE;
    attrs.preserveDrawingBuffer = options.preserveDrawing ? EM_TRUE : EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    attrs.failIfMajorPerformanceCaveat = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(options.canvas, &attrs);
    // Emscripten reports failure as zero or a negative result code; a usable handle is positive.
    if (context <= 0) {
        error = "this browser offers no WebGL2 on the page's canvas (code " + std::to_string(context) + ")";
        return nullptr;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        error = "the WebGL2 context could not be made current";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<WebWindow> w(new WebWindow());
    w->canvas_ = options.canvas;
    w->context_ = static_cast<int>(context);
    w->followPageSize();
    return w;
}

WebWindow::~WebWindow() {
    // context_ stays 0 until open has stored a working handle.
    if (context_ > 0) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
}

void WebWindow::followPageSize() {
    double cssWidth = 0, cssHeight = 0;
    // When the canvas cannot be measured the last sizes stand, which are 1x1 before the first
    // success.
    if (emscripten_get_element_css_size(canvas_.c_str(), &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) return;
    // A canvas 400 CSS pixels wide at ratio 3 is clamped to 2.5 and drawn 1000 pixels wide. A
    // ratio below 1, as on a zoomed-out page, counts as 1.
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const glm::ivec2 points{std::max(1, static_cast<int>(std::lround(cssWidth))),
                            std::max(1, static_cast<int>(std::lround(cssHeight)))};
    const glm::ivec2 pixels{std::max(1, static_cast<int>(std::lround(cssWidth * ratio))),
                            std::max(1, static_cast<int>(std::lround(cssHeight * ratio)))};
    points_ = points;
    // Setting a canvas's size clears it even when the numbers are the same, so that is done only
    // on a change. points_ is stored first because it can change alone: 400 points at ratio 2 and
    // 800 at ratio 1 are both 800 pixels.
    if (pixels == drawable_) return;
    drawable_ = pixels;
    if (emscripten_set_canvas_element_size(canvas_.c_str(), pixels.x, pixels.y) != EMSCRIPTEN_RESULT_SUCCESS)
        logError("The canvas could not be resized to " + std::to_string(pixels.x) + "x" + std::to_string(pixels.y));
}

bool WebWindow::pollEvents() {
    followPageSize();
    return true;
}

void WebWindow::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    // Browsers only go fullscreen from inside a press or key handler; the request waits for the next one.
    const EMSCRIPTEN_RESULT r =
        on ? emscripten_request_fullscreen(canvas_.c_str(), EM_TRUE) : emscripten_exit_fullscreen();
    if (r != EMSCRIPTEN_RESULT_SUCCESS && r != EMSCRIPTEN_RESULT_DEFERRED)
        logInfo(std::string("The browser refused to ") + (on ? "enter" : "leave") + " fullscreen");
}

bool WebWindow::fullscreen() const {
    EmscriptenFullscreenChangeEvent status{};
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}

double WebWindow::seconds() const {
    return emscripten_get_now() / 1000.0;
}

std::string WebWindow::glRenderer() const {
    // glGetString gives null on an error, so each string is checked before it is used.
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    std::string s = renderer ? reinterpret_cast<const char*>(renderer) : "unknown renderer";
    if (version) s += std::string(", ") + reinterpret_cast<const char*>(version);
    return s;
}

bool WebWindow::contextLost() const {
    return emscripten_is_webgl_context_lost(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
}

}  // namespace sky

#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

namespace sky {

/// How the desktop window is opened.
struct WindowOptions {
    std::string title = "Skycut";
    int width = 1280;  ///< screen points (16:9 landscape by default)
    int height = 720;
    bool offscreen = false;  ///< use SDL's offscreen driver (an llvmpipe context, nothing on screen)
    bool fullscreen = false;
    bool vsync = true;
    int msaaSamples = 4;  ///< 0 for none; falls back to none when the driver refuses
    bool gles = false;    ///< an OpenGL ES 3.0 context instead (what web and phones have; for checks)
    /// Called once the video driver is up and before the window and its GL context are made (loading the GL
    /// driver takes most of that): from then on the backend leaves settings that other threads may read alone.
    std::function<void()> driverStarted;
};

/// What the platform sees of the backend's window: a surface with a GL context that is current on the
/// main thread, its events and its clock. The desktop backend implements it on SDL; a web or Android
/// backend would sit beside it.
class Window {
public:
    virtual ~Window() = default;
    /// Size of the GL drawable in pixels.
    virtual glm::ivec2 drawableSize() const = 0;
    /// Size of the window in screen points (the unit of pointer coordinates).
    virtual glm::ivec2 windowSize() const = 0;
    /// Reads every pending event and hands each to the listeners; false once the player closed the window.
    virtual bool pollEvents() = 0;
    /// Shows the frame just drawn (waits for the display's refresh when vsync is on).
    virtual void present() = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual bool fullscreen() const = 0;
    /// A monotonic clock, in seconds.
    virtual double seconds() const = 0;
    /// True for a window nobody sees (offscreen driver): nothing to present to.
    virtual bool offscreen() const = 0;
};

}  // namespace sky

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Window.h"

union SDL_Event;
struct SDL_Window;

namespace sky {

/// The desktop window on SDL2 with an OpenGL 3.3 core context that stays current on the main thread.
/// F11 and Alt+Enter toggle fullscreen. Every SDL event it reads goes to the event listeners first,
/// so that other backend code (the input bridge) sees all of them.
class SdlWindow final : public Window {
public:
    /// Opens the window and its GL context; null with `error` filled when there is no display, the
    /// driver cannot give an OpenGL 3.3 core context or a window is already open (one at a time).
    static std::unique_ptr<SdlWindow> open(const WindowOptions& options, std::string& error);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    using EventListener = std::function<void(const SDL_Event&)>;
    /// Calls `listener` with every SDL event read from now on, in the order listeners were added.
    /// Returns an id for removeEventListener. Listeners may be added before the window opens.
    static int addEventListener(EventListener listener);
    static void removeEventListener(int id);

    glm::ivec2 drawableSize() const override;
    glm::ivec2 windowSize() const override;
    bool pollEvents() override;
    void present() override;
    /// Waits until the driver has drawn everything asked of it so far (software GL draws on its own threads).
    void finishDrawing();
    void setFullscreen(bool on) override;
    bool fullscreen() const override;
    double seconds() const override;
    bool offscreen() const override { return offscreen_; }

    SDL_Window* sdlWindow() const { return window_; }
    /// The GL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)"...).
    std::string glRenderer() const;

private:
    SdlWindow() = default;
    /// Makes w's window and a GL context for it with that many samples; false with `error` filled (and nothing
    /// left made) when SDL or the driver refuses.
    static bool makeWindow(SdlWindow& w, const WindowOptions& options, std::uint32_t flags, int samples,
                           std::string& error);
    /// Lets go of w's context and window.
    static void dropWindow(SdlWindow& w);
    void handleOwnEvent(const SDL_Event& e);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    /// Offscreen: the fence behind the frame presented last (a GLsync), waited for after the next one is.
    void* lastFrameDrawn_ = nullptr;
    bool offscreen_ = false;
    bool quit_ = false;
    bool padsStarted_ = false;  ///< game pads are looked for once the first frame is presented
};

}  // namespace sky

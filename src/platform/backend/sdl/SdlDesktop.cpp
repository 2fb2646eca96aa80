// The desktop backend as the executable sees it: SDL windows with their input and device services.
#include <memory>

#include "platform/backend/sdl/SdlDevice.h"
#include "platform/backend/sdl/SdlFrameLoop.h"
#include "platform/backend/sdl/SdlInput.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/backend/sdl/UserDataDir.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Desktop.h"
#include "platform/render/Graphics.h"

namespace sky {

namespace {

class SdlDesktopWindow final : public DesktopWindow {
public:
    // Takes over a window that must not be null, since the other methods use it unchecked;
    // openWindow() returns early when opening fails.
    explicit SdlDesktopWindow(std::unique_ptr<SdlWindow> window) : window_(std::move(window)) {}
    Window& window() override { return *window_; }
    std::string glRenderer() const override { return window_->glRenderer(); }
    // The returned pointer owns the input bridge: letting go of it removes the event listener and
    // closes the pads. The bridge keeps references to the engine's Input and to this window, so it
    // must be let go before either of them is destroyed.
    std::shared_ptr<void> attach(Engine& engine) override {
        installGraphics(engine, *window_);
        installSdlDevice(engine);
        auto input = std::make_shared<SdlInput>(engine.service<Input>());
        input->listenTo(*window_);
        return input;
    }
    long long runFrames(Engine& engine, long long frames, double fixedDt) override {
        return runFrameLoop(engine, *window_, frames, fixedDt);
    }

private:
    std::unique_ptr<SdlWindow> window_;
};

std::unique_ptr<DesktopWindow> openWindow(const WindowOptions& options, std::string& error) {
    std::unique_ptr<SdlWindow> window = SdlWindow::open(options, error);
    if (!window) return nullptr;
    return std::make_unique<SdlDesktopWindow>(std::move(window));
}

// The initialiser is there for its call, which registers both functions while the program's
// statics are set up.
const bool kInstalled = setDesktopBackend({&openWindow, &sdl::userDataDir});

}  // namespace

}  // namespace sky

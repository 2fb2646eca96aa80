#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/Window.h"

namespace sky {

class Engine;

/// A window of the desktop's with what comes with it: once attached to an engine, its graphics, the desktop's
/// device services and input read from the window.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;
    virtual Window& window() = 0;
    /// The GL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)"...).
    virtual std::string glRenderer() const = 0;
    /// Sets the engine up to draw into the window, with the desktop's device services and input. The input
    /// bridge lives in what it returns: let that go before the engine.
    virtual std::shared_ptr<void> attach(Engine& engine) = 0;
    /// Runs the game in the window, `frames` frames (-1: until the player closes it), each with the real time
    /// since the last one or `fixedDt` when above 0. Returns the number of frames run.
    virtual long long runFrames(Engine& engine, long long frames, double fixedDt) = 0;
};

/// What the desktop backend offers the executable: its windows and the player's data folder. The backend
/// installs it from a static initialiser of its own, so that the executable can load it only when a run needs a
/// window (a headless start then never maps the windowing and sound libraries the backend pulls in).
struct DesktopBackend {
    /// Opens a window with its GL context; null with `error` filled when there is none to be had.
    std::unique_ptr<DesktopWindow> (*openWindow)(const WindowOptions& options, std::string& error) = nullptr;
    /// The per-user folder for saved progress (created), or empty when there is none (said in the log).
    std::filesystem::path (*userDataDir)() = nullptr;
};

/// Installs the desktop backend; returns true, so that it can be called from a static initialiser.
bool setDesktopBackend(const DesktopBackend& backend);
/// The installed desktop backend, or null.
const DesktopBackend* desktopBackend();

}  // namespace sky

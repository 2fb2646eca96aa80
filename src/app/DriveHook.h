#pragma once
#include <functional>
#include <string>

namespace sky {
class Engine;
}

namespace sky::app {

struct AppOptions;

/// What the app hands the automation driver under --drive: the engine, set up for the chosen mode with the
/// chosen scene started, the parsed command line, and a screenshot function (writes the frame drawn last
/// as a PNG; false with a log line when it cannot, always false headless).
struct DriveContext {
    Engine& engine;
    const AppOptions& options;
    bool hasGl = false;
    std::function<bool(const std::string& pngPath)> screenshot;
};

/// Runs drive mode to the end and returns the process exit code.
using DriveEntry = int (*)(DriveContext&);

/// The driver sets this from a static initialiser; null when the driver is not built in.
DriveEntry& driveEntry();

}  // namespace sky::app

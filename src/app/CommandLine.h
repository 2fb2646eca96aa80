#pragma once
#include <cstdint>
#include <string>

namespace sky::app {

/// How the game was asked to run. Every part of the app (the automation driver, the preference store's
/// folder, the renderer's screenshot) reads its settings from here; the command line is parsed once.
struct AppOptions {
    enum class Mode { Windowed, Offscreen, Headless };
    Mode mode = Mode::Windowed;
    bool help = false;
    bool fullscreen = false;
    bool drive = false;          ///< answer automation commands on standard input (docs/automation.md)
    std::string screenshot;      ///< PNG written after the last frame; empty: none
    long long frames = -1;       ///< frames to run; -1: until the window closes (windowed) or the mode's default
    std::string scene;           ///< the scene to start from; empty: the first of the build list
    std::string dataDir;         ///< where saved progress lives; empty: the user's data folder
    std::uint64_t seed = 12345;  ///< the engine's random source
    bool seedGiven = false;
    double dt = 0;     ///< a fixed real frame time in seconds; 0: the clock (windowed) or 1/60
    int width = 1280;  ///< window or offscreen size (points; pixels off screen)
    int height = 720;

    bool hasGlMode() const { return mode != Mode::Headless; }
    /// The frame time offscreen and headless runs use.
    double fixedDt() const { return dt > 0 ? dt : 1.0 / 60.0; }
};

/// Reads argv into `out`. False with `error` naming the option and what is wrong; nothing is started.
bool parseCommandLine(int argc, const char* const* argv, AppOptions& out, std::string& error);

/// The text printed for --help and after a bad command line.
const char* usage();

}  // namespace sky::app

#pragma once
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/drive/DriveCommands.h"

namespace sky {
class Engine;
}

namespace sky::app {

/// How the driver runs the engine it is given.
struct DriverOptions {
    double dt = 1.0 / 60.0;      ///< the fixed real time of one frame, seconds
    bool canScreenshot = false;  ///< true when a GL context draws the frames (offscreen mode)
    std::string scene;           ///< the scene the app started, for a scene built in code
    /// Runs after every frame the driver steps (a visible window shows it); false when the window was closed,
    /// which ends the run like the game's own exit.
    std::function<bool()> afterFrame;
};

/// Plays the game from a script: one JSON command in, one JSON answer out. QA scripts, end-to-end tests
/// and demos drive any scene through it exactly as a player would (press buttons, hold keys, let time
/// pass) and read back what the game shows, saves and logs. The protocol is described in docs/automation.md.
/// The driver is the line protocol only: each command comes from the part of the game it drives, through
/// drive::DriveCommands.
class Driver : private drive::DriveSession {
public:
    using Json = drive::Json;

    explicit Driver(Engine& engine, DriverOptions options = {});

    /// Answers one command line with one JSON object on a single line (no newline). Never throws: a bad
    /// command gets {"ok": false, "error": "..."} and the driver goes on.
    std::string handle(std::string_view line);

    /// True once a "quit" command was answered, or the game itself asked to close.
    bool quitRequested() const { return quit_; }

    /// Reads commands from `in` until "quit" or the end of input and writes each answer as a line to
    /// `out`, flushed at once so that a client can wait for it. Blank lines get no answer.
    void run(std::istream& in, std::ostream& out);

    const DriverOptions& options() const { return options_; }

private:
    Json answer(const nlohmann::json& cmd);

    // What commands reach of this run.
    Engine& engine() override { return engine_; }
    long long step(long long n) override;
    bool gameQuit() const override;
    double frameSeconds() const override { return options_.dt; }
    bool canScreenshot() const override { return options_.canScreenshot; }
    const std::string& startScene() const override { return options_.scene; }
    void requestQuit() override { quit_ = true; }

    Engine& engine_;
    DriverOptions options_;
    bool quit_ = false;
    bool windowClosed_ = false;
};

/// Runs drive mode on the process's standard input and output: answers go to the real standard output
/// and everything else that would print there (stray printf, library chatter) is sent to standard error,
/// so a client reads nothing but answers. Returns the process exit code.
int runDriveOnStdio(Engine& engine, DriverOptions options);

}  // namespace sky::app

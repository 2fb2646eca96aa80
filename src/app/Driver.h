#pragma once
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace sky {
class Engine;
class Component;
class SceneObject;
}  // namespace sky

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
class Driver {
public:
    using Json = nlohmann::ordered_json;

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
    using Handler = std::function<Json(const nlohmann::json& cmd)>;

    Json answer(const nlohmann::json& cmd);
    /// Runs up to n frames of the fixed frame time, fewer when the game quits; returns how many ran.
    long long step(long long n);
    /// The game asked the device to close (its exit button).
    bool gameQuit() const;

    Json cmdFrames(const nlohmann::json& cmd);
    Json cmdSeconds(const nlohmann::json& cmd);
    Json cmdUntil(const nlohmann::json& cmd);
    Json cmdTime(const nlohmann::json& cmd);
    Json cmdLog(const nlohmann::json& cmd);
    Json cmdTree(const nlohmann::json& cmd);
    Json cmdGet(const nlohmann::json& cmd);
    Json cmdCall(const nlohmann::json& cmd);
    Json cmdPress(const nlohmann::json& cmd);
    Json cmdText(const nlohmann::json& cmd);
    Json cmdAxis(const nlohmann::json& cmd);
    Json cmdKey(const nlohmann::json& cmd);
    Json cmdPrefs(const nlohmann::json& cmd);
    Json cmdPrefsSet(const nlohmann::json& cmd);
    Json cmdAds(const nlohmann::json& cmd);
    Json cmdScene(const nlohmann::json& cmd);
    Json cmdScreenshot(const nlohmann::json& cmd);
    Json cmdQuit(const nlohmann::json& cmd);

    /// The value a "get" reads; throws a DriverError naming what could not be found.
    Json readValue(const nlohmann::json& cmd, const char* command);
    /// The component a command names: "path" and "component", or "class" for the first shown one.
    Component& targetComponent(const nlohmann::json& cmd, const char* command);
    Json treeOf(const SceneObject& object, bool includeHidden) const;

    Engine& engine_;
    DriverOptions options_;
    std::map<std::string, Handler, std::less<>> commands_;
    bool quit_ = false;
    bool windowClosed_ = false;
};

/// Runs drive mode on the process's standard input and output: answers go to the real standard output
/// and everything else that would print there (stray printf, library chatter) is sent to standard error,
/// so a client reads nothing but answers. Returns the process exit code.
int runDriveOnStdio(Engine& engine, DriverOptions options);

}  // namespace sky::app

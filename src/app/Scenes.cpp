/*
 * Chooses the scene to start from and opens a scene by name. Both paths accept a name only if it
 * is plain and its file exists, and a failed start is returned as text for the caller to report.
 */
#include "app/Scenes.h"

#include <filesystem>
#include <system_error>

#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky::app {

namespace {

/// Where the game opens while no scene of the build list has been made yet.
constexpr const char* kFallbackScene = "RooftopDemo";

// Refuses separators and a leading dot, so a name such as "../x" is turned down before it becomes
// a path.
bool plainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.front() != '.';
}

bool hasFile(SceneManager& scenes, const std::string& name) {
    std::error_code ec;
    // With the error code, a failed existence check counts as no file instead of throwing.
    return plainName(name) && std::filesystem::exists(scenes.sceneFile(name), ec);
}

}  // namespace

std::string firstScene(Engine& engine) {
    SceneManager& scenes = engine.service<SceneManager>();
    for (const std::string& name : scenes.buildList())
        if (hasFile(scenes, name)) return name;
    logInfo(std::string("No scene of the build list has a file yet; starting ") + kFallbackScene);
    // Returned without a file check; startScene makes that check.
    return kFallbackScene;
}

bool startScene(Engine& engine, const std::string& name, std::string& error) {
    SceneManager& scenes = engine.service<SceneManager>();
    if (!hasFile(scenes, name)) {
        error = "no scene named \"" + name + "\" (scene files live in assets/scenes/)";
        return false;
    }
    if (scenes.open(name)) return true;
    error = "the scene \"" + name + "\" could not be opened (the log above says why)";
    return false;
}

}  // namespace sky::app

#include "app/Scenes.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/InterfaceDemo.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"

namespace sky::app {

namespace {

constexpr const char* kDemoScene = "RooftopDemo";

/// Scenes built in code, for show-cases that do not have a file.
struct CodeScene {
    const char* name;
    void (*build)(Engine&);
};

const std::vector<CodeScene>& codeScenes() {
    static const std::vector<CodeScene> scenes{
        {"InterfaceDemo", &buildInterfaceDemo},
    };
    return scenes;
}

bool plainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.front() != '.';
}

}  // namespace

std::string firstScene(Engine& engine) {
    SceneManager& scenes = engine.service<SceneManager>();
    const auto& list = scenes.buildList();
    std::error_code ec;
    if (!list.empty() && plainName(list.front()) && std::filesystem::exists(scenes.sceneFile(list.front()), ec))
        return list.front();
    return kDemoScene;
}

bool startScene(Engine& engine, const std::string& name, std::string& error) {
    SceneManager& scenes = engine.service<SceneManager>();
    std::error_code ec;
    if (plainName(name) && std::filesystem::exists(scenes.sceneFile(name), ec)) {
        if (scenes.open(name)) return true;
        error = "the scene \"" + name + "\" could not be opened (the log above says why)";
        return false;
    }
    for (const CodeScene& s : codeScenes())
        if (name == s.name) {
            s.build(engine);
            return true;
        }
    error = "no scene named \"" + name + "\" (scene files live in assets/scenes/)";
    return false;
}

}  // namespace sky::app

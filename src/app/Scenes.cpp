#include "app/Scenes.h"

#include <functional>
#include <utility>

#include "app/DemoScene.h"
#include "app/InterfaceDemo.h"
#include "platform/engine/Engine.h"

namespace sky::app {

namespace {

struct CodeScene {
    const char* name;
    void (*build)(Engine&);
};

const std::vector<CodeScene>& table() {
    static const std::vector<CodeScene> scenes{
        {"RooftopDemo", &buildRooftopDemo},
        {"InterfaceDemo", &buildInterfaceDemo},
        {"Empty", [](Engine&) {}},
    };
    return scenes;
}

}  // namespace

std::vector<std::string> codeScenes() {
    std::vector<std::string> out;
    for (const CodeScene& s : table()) out.emplace_back(s.name);
    return out;
}

std::string firstScene() { return table().front().name; }

bool startScene(Engine& engine, const std::string& name, std::string& error) {
    for (const CodeScene& s : table())
        if (name == s.name) {
            s.build(engine);
            return true;
        }
    std::string known;
    for (const CodeScene& s : table()) known += (known.empty() ? "\"" : ", \"") + std::string(s.name) + "\"";
    error = "no scene named \"" + name + "\" (scenes: " + known + ")";
    return false;
}

}  // namespace sky::app

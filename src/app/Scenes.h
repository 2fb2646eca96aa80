#pragma once
#include <string>
#include <vector>

namespace sky {
class Engine;
}

namespace sky::app {

/// Starts the named scene in the engine. Scenes built in code are found first; a scene file of that name
/// follows once scene files are loaded. False with `error` saying which scenes there are.
bool startScene(Engine& engine, const std::string& name, std::string& error);
/// The scene the game starts from when none is named.
std::string firstScene();
/// Names of the scenes built in code.
std::vector<std::string> codeScenes();

}  // namespace sky::app

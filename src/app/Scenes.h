#pragma once
#include <string>

namespace sky {
class Engine;
}

namespace sky::app {

/// Opens the named scene file (assets/scenes/NAME.json) in the engine at once. False with `error` when
/// there is no such scene or its data is bad (the log has the file, JSON path and problem).
bool startScene(Engine& engine, const std::string& name, std::string& error);
/// The scene the game starts from when none is named: the first scene of the build list that has a file,
/// or the rooftop sky while none of them has one yet.
std::string firstScene(Engine& engine);

}  // namespace sky::app

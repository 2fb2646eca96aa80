#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "platform/drive/DriveCommands.h"

namespace sky {
class Engine;
class Component;
class SceneObject;
}  // namespace sky

namespace sky::drive {

/// The name a script uses for a component's class: its registered name, else its C++ name without namespaces.
std::string classNameOf(const Component& c);

/// The component a command names: "path" and "component", or "class" for the first shown one in creation order.
/// Throws a DriveError (as `command`) naming what could not be found.
Component& targetComponent(Engine& engine, const nlohmann::json& cmd, const char* command);

/// The object a value-reading command is about: the object at "path", or the object of the component named by
/// "class"; null when it cannot be found now.
SceneObject* subjectOf(Engine& engine, const nlohmann::json& cmd);

/// The value `get` reads: an object's field, a component's described field, or what a field reader knows of it.
/// Throws a DriveError (as `command`) naming what could not be found.
Json readValue(Engine& engine, const nlohmann::json& cmd, const char* command);

}  // namespace sky::drive

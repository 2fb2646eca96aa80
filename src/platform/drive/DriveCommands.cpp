/*
 * Holds the registry of driver commands and extra field readers, filled by static initialisers
 * through the registration macros and searched when a command runs.
 */
#include "platform/drive/DriveCommands.h"

#include "platform/engine/Log.h"

namespace sky::drive {

DriveCommands& DriveCommands::get() {
    // Built on the first call, so registrations from other source files find it ready whatever
    // order their initialisers run in.
    static DriveCommands commands;
    return commands;
}

bool DriveCommands::add(std::string name, DriveHandler handler) {
    if (commands_.count(name)) {
        logError("drive: a second command named \"" + name + "\" was not added");
        return false;
    }
    commands_.emplace(std::move(name), std::move(handler));
    return true;
}

bool DriveCommands::addFieldReader(FieldReader reader) {
    readers_.push_back(std::move(reader));
    return true;
}

const DriveHandler* DriveCommands::find(std::string_view name) const {
    auto it = commands_.find(name);
    // The pointer stays valid as commands are added, since map entries do not move.
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> DriveCommands::names() const {
    std::vector<std::string> out;
    for (const auto& [name, handler] : commands_) out.push_back(name);
    return out;
}

std::optional<Json> DriveCommands::readExtraField(const Component& c, std::string_view field) const {
    for (const FieldReader& r : readers_)
        if (auto v = r(c, field)) return v;
    return std::nullopt;
}

}  // namespace sky::drive

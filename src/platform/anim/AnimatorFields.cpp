// What `get` reads of an animator beyond its described fields: its boolean parameters, all at once
// ("parameters") or one by its name.
#include "platform/anim/Animator.h"
#include "platform/drive/DriveCommands.h"

namespace sky::drive {

namespace {

std::optional<Json> animatorField(const Component& c, std::string_view field) {
    const auto* animator = dynamic_cast<const Animator*>(&c);
    if (!animator) return std::nullopt;
    const std::map<std::string, bool> params = animator->parameters();
    if (field == "parameters") {
        Json all = Json::object();
        for (const auto& [name, value] : params) all[name] = value;
        return all;
    }
    if (auto it = params.find(std::string(field)); it != params.end()) return Json(it->second);
    return std::nullopt;
}

}  // namespace

SKY_DRIVE_FIELD_READER(animatorField);

}  // namespace sky::drive

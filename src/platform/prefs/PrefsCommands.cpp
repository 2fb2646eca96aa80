// The driver's commands that read and write saved progress through the game's own store.
#include <cstdint>
#include <limits>
#include <variant>

#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"

namespace sky::drive {

namespace {

using nlohmann::json;

Json cmdPrefs(DriveSession& s, const json&) {
    Json values = Json::object();
    for (const auto& entry : s.engine().service<PreferenceStore>().all())
        std::visit([&](const auto& v) { values[entry.first] = v; }, entry.second);
    return {{"prefs", values}};
}

Json cmdPrefsSet(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "prefs-set");
    const std::string key = a.text("key");
    if (key.empty()) a.fail("\"key\" must not be empty");
    PreferenceStore& prefs = s.engine().service<PreferenceStore>();
    const json& v = a.raw("value");
    if (v.is_string()) {
        prefs.setString(key, v.get<std::string>());
        return {{"key", key}, {"value", prefs.getString(key)}};
    }
    if (!v.is_number()) a.fail("\"value\" must be a whole number or a text, got " + describeValue(v));
    // The store keeps 32-bit integers.
    const auto n = a.whole("value", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    prefs.setInt(key, static_cast<int>(n));
    return {{"key", key}, {"value", prefs.getInt(key)}};
}

}  // namespace

SKY_DRIVE_COMMAND("prefs", cmdPrefs);
SKY_DRIVE_COMMAND("prefs-set", cmdPrefsSet);

}  // namespace sky::drive

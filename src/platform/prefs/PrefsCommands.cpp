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
    Json answer;
    if (v.is_string()) {
        if (const std::string why = PreferenceStore::refusal(key, v.get_ref<const std::string&>()); !why.empty())
            a.fail(why);
        prefs.setString(key, v.get<std::string>());
        answer = {{"key", key}, {"value", prefs.getString(key)}};
    } else {
        if (!v.is_number()) a.fail("\"value\" must be a whole number or a text, got " + describeValue(v));
        if (const std::string why = PreferenceStore::refusal(key); !why.empty()) a.fail(why);
        // The store keeps 32-bit integers.
        const auto n =
            a.whole("value", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        prefs.setInt(key, static_cast<int>(n));
        answer = {{"key", key}, {"value", prefs.getInt(key)}};
    }
    // A store with a data folder that could not take the write holds it in memory only: say so, never "saved".
    if (!prefs.filePath().empty()) {
        answer["saved"] = prefs.saved();
        if (!prefs.saved())
            answer["note"] = "kept in memory only: the save file cannot be written now (the log says why)";
    }
    return answer;
}

}  // namespace

SKY_DRIVE_COMMAND("prefs", cmdPrefs);
SKY_DRIVE_COMMAND("prefs-set", cmdPrefsSet);

}  // namespace sky::drive

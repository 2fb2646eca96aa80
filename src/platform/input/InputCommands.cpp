// The driver's commands that hold the game's controls: the stick's axes and the keys.
#include <optional>

#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"

namespace sky::drive {

namespace {

using nlohmann::json;

/// Keys a script may name instead of giving the code.
struct NamedKey {
    const char* name;
    int code;
};
constexpr NamedKey kKeyNames[] = {
    {"E", keys::E},
    {"Q", keys::Q},
    {"Escape", keys::Escape},
    {"Space", keys::Space},
    {"Return", keys::Return},
    {"Tab", keys::Tab},
    {"Backspace", keys::Backspace},
    {"A", keys::A},
    {"D", keys::D},
    {"S", keys::S},
    {"W", keys::W},
    {"UpArrow", keys::UpArrow},
    {"DownArrow", keys::DownArrow},
    {"LeftArrow", keys::LeftArrow},
    {"RightArrow", keys::RightArrow},
};
constexpr int kMaxKeyCode = 4095;

/// The key a command names, by name (any case) or by code.
int keyCodeOf(const DriveArgs& a) {
    const json& v = a.raw("key");
    if (v.is_string()) {
        const std::string name = v.get<std::string>();
        for (const NamedKey& k : kKeyNames)
            if (sameLetters(name, k.name)) return k.code;
        std::string known;
        for (const NamedKey& k : kKeyNames) known += (known.empty() ? "" : ", ") + std::string(k.name);
        a.fail("unknown key \"" + name + "\" (name one of " + known + ", or give its code)");
    }
    return static_cast<int>(a.whole("key", 1, kMaxKeyCode));
}

Json cmdAxis(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "axis");
    if (!a.has("h") && !a.has("v")) a.fail("give \"h\" and/or \"v\", each from -1 to 1");
    // The stick cannot be pushed past its rim: a value outside [-1, 1] is a mistake in the script.
    auto read = [&](const char* key) {
        const double d = a.number(key);
        if (d < -1 || d > 1)
            a.fail(std::string("\"") + key + "\" must be from -1 to 1, got " + describeValue(cmd[key]));
        return static_cast<float>(d);
    };
    Input& input = s.engine().service<Input>();
    if (a.has("h")) input.setAxisOverride("Horizontal", read("h"));
    if (a.has("v")) input.setAxisOverride("Vertical", read("v"));
    return {{"h", input.axis("Horizontal")}, {"v", input.axis("Vertical")}};
}

Json cmdKey(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "key");
    const int code = keyCodeOf(a);
    const std::string state = a.text("state");
    if (state != "down" && state != "up") a.fail("\"state\" must be \"down\" or \"up\", got \"" + state + "\"");
    Input& input = s.engine().service<Input>();
    // Held from the next frame on, as a real key press is; letting go hands the key back to the devices.
    if (state == "down")
        input.setKeyOverride(code, true);
    else
        input.setKeyOverride(code, std::nullopt);
    return {{"key", code}, {"held", input.key(code)}};
}

}  // namespace

SKY_DRIVE_COMMAND("axis", cmdAxis);
SKY_DRIVE_COMMAND("key", cmdKey);

}  // namespace sky::drive

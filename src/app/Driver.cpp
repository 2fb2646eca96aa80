#include "app/Driver.h"

#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "platform/ads/AdNetworks.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/DataError.h"
#include "platform/data/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Display.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace sky::app {

namespace {

using nlohmann::json;
using Json = Driver::Json;

/// What the driver answers when a command cannot be carried out.
struct DriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Caps one command's run so that a typo (1e12 frames) does not hang the client forever.
constexpr long long kMaxFrames = 10'000'000;
/// The frame limit of "until" when the command names none.
constexpr long long kDefaultUntilLimit = 600;

std::string describeValue(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case json::value_t::string:
            return v.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        default:
            return v.dump();
    }
}

/// Reads one argument of a command, with messages that say which command, which argument and what was wrong.
class Args {
public:
    Args(const json& cmd, std::string name) : cmd_(cmd), name_(std::move(name)) {}

    bool has(const char* key) const { return cmd_.contains(key); }

    [[noreturn]] void fail(const std::string& what) const { throw DriverError(name_ + ": " + what); }

    const json& raw(const char* key) const {
        auto it = cmd_.find(key);
        if (it == cmd_.end()) fail(std::string("missing \"") + key + "\"");
        return *it;
    }
    std::string text(const char* key) const {
        const json& v = raw(key);
        if (!v.is_string()) fail(std::string("\"") + key + "\" must be a text, got " + describeValue(v));
        return v.get<std::string>();
    }
    std::string text(const char* key, std::string fallback) const { return has(key) ? text(key) : fallback; }
    double number(const char* key) const {
        const json& v = raw(key);
        if (!v.is_number()) fail(std::string("\"") + key + "\" must be a number, got " + describeValue(v));
        const double d = v.get<double>();
        if (!std::isfinite(d)) fail(std::string("\"") + key + "\" must be a finite number");
        return d;
    }
    long long whole(const char* key, long long lo, long long hi) const {
        const json& v = raw(key);
        long long n = 0;
        if (v.is_number_integer()) {
            n = v.get<long long>();
            if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi)) n = hi + 1;
        } else if (v.is_number_float() && std::isfinite(v.get<double>()) &&
                   v.get<double>() == std::floor(v.get<double>()) && std::fabs(v.get<double>()) < 9e15) {
            n = static_cast<long long>(v.get<double>());
        } else {
            fail(std::string("\"") + key + "\" must be a whole number, got " + describeValue(v));
        }
        if (n < lo || n > hi)
            fail(std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
                 ", got " + describeValue(v));
        return n;
    }
    long long whole(const char* key, long long lo, long long hi, long long fallback) const {
        return has(key) ? whole(key, lo, hi) : fallback;
    }
    bool flag(const char* key, bool fallback) const {
        if (!has(key)) return fallback;
        const json& v = raw(key);
        if (!v.is_boolean()) fail(std::string("\"") + key + "\" must be true or false, got " + describeValue(v));
        return v.get<bool>();
    }

private:
    const json& cmd_;
    std::string name_;
};

std::string demangled(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string out = status == 0 && name ? name.get() : t.name();
    // Our classes live in sky (and tests' in sky::test...): the script names them without it.
    if (const auto colons = out.rfind("::"); colons != std::string::npos) out = out.substr(colons + 2);
    return out;
}

/// The name a script uses for a component's class: its registered name, else its C++ name.
std::string classNameOf(const Component& c) {
    if (const ComponentClass* cls = ComponentRegistry::get().classOf(c)) return cls->name;
    return demangled(typeid(c));
}

/// The data layer's message without its file part: the script knows what it asked.
std::string problemOf(const DataError& e) {
    return e.jsonPath() == "/" ? e.problem() : e.jsonPath() + ": " + e.problem();
}

const ComponentClass& classNamed(const Args& a, const std::string& name) {
    const ComponentClass* cls = ComponentRegistry::get().find(name);
    if (!cls) a.fail("unknown component class \"" + name + "\"");
    return *cls;
}

void collectFirstShown(const SceneObject& o, const ComponentClass& cls, Component*& best) {
    if (!o.shown() || o.pendingDestroy()) return;
    for (const auto& c : o.components())
        if (c->isShown() && c->alive() && cls.matches(*c) && (!best || c->creationOrder() < best->creationOrder()))
            best = c.get();
    for (Transform* t : o.transform().children()) collectFirstShown(t->sceneObject(), cls, best);
}

/// The first shown component of a class (or a subclass) in creation order, as the game's own lookups find it.
Component* firstShown(const Engine& engine, const ComponentClass& cls) {
    Component* best = nullptr;
    for (const SceneObject* r : engine.roots()) collectFirstShown(*r, cls, best);
    return best;
}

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

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/// The key a command names, by name (any case) or by code.
int keyCodeOf(const Args& a) {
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

Json vec(const glm::vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

/// Equal as a script means it: numbers by value (3 equals 3.0), lists and objects member by member.
bool sameValue(const Json& have, const json& want) {
    if (have.is_number() && want.is_number()) return have.get<double>() == want.get<double>();
    if (have.is_array() && want.is_array()) {
        if (have.size() != want.size()) return false;
        for (std::size_t i = 0; i < have.size(); ++i)
            if (!sameValue(have[i], want[i])) return false;
        return true;
    }
    if (have.is_object() && want.is_object()) {
        if (have.size() != want.size()) return false;
        for (auto& [k, v] : want.items())
            if (!have.contains(k) || !sameValue(have[k], v)) return false;
        return true;
    }
    return have.type() == want.type() && have.dump() == want.dump();
}

}  // namespace

Driver::Driver(Engine& engine, DriverOptions options) : engine_(engine), options_(options) {
    auto bind = [this](Json (Driver::*fn)(const json&)) {
        return [this, fn](const json& c) { return (this->*fn)(c); };
    };
    commands_.emplace("frames", bind(&Driver::cmdFrames));
    commands_.emplace("seconds", bind(&Driver::cmdSeconds));
    commands_.emplace("until", bind(&Driver::cmdUntil));
    commands_.emplace("time", bind(&Driver::cmdTime));
    commands_.emplace("log", bind(&Driver::cmdLog));
    commands_.emplace("tree", bind(&Driver::cmdTree));
    commands_.emplace("get", bind(&Driver::cmdGet));
    commands_.emplace("call", bind(&Driver::cmdCall));
    commands_.emplace("axis", bind(&Driver::cmdAxis));
    commands_.emplace("key", bind(&Driver::cmdKey));
    commands_.emplace("prefs", bind(&Driver::cmdPrefs));
    commands_.emplace("prefs-set", bind(&Driver::cmdPrefsSet));
    commands_.emplace("press", bind(&Driver::cmdPress));
    commands_.emplace("text", bind(&Driver::cmdText));
    commands_.emplace("ads", bind(&Driver::cmdAds));
    commands_.emplace("scene", bind(&Driver::cmdScene));
    commands_.emplace("screenshot", bind(&Driver::cmdScreenshot));
    commands_.emplace("quit", bind(&Driver::cmdQuit));
}

namespace {

/// Commands are flat; a line nested deeper than this is refused before parsing, so that a hostile line cannot
/// exhaust the stack of the recursive steps that copy, compare and print JSON values.
constexpr int kMaxNesting = 64;

bool nestedTooDeep(std::string_view line) {
    int depth = 0;
    bool inText = false, escaped = false;
    for (char ch : line) {
        if (inText) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inText = false;
        } else if (ch == '"') {
            inText = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string Driver::handle(std::string_view line) {
    Json out;
    json cmd;
    if (nestedTooDeep(line)) {
        out["ok"] = false;
        out["error"] = "not a command: nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return out.dump();
    }
    try {
        cmd = json::parse(line);
    } catch (const json::exception& e) {
        out["ok"] = false;
        out["error"] = std::string("not a JSON line: ") + e.what();
        return out.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    try {
        Json body = answer(cmd);
        out["ok"] = true;
        for (auto& [k, v] : body.items()) out[k] = v;
    } catch (const std::exception& e) {
        out = Json();
        out["ok"] = false;
        out["error"] = e.what();
    } catch (...) {
        out = Json();
        out["ok"] = false;
        out["error"] = "the command failed inside the game";
    }
    if (cmd.is_object() && cmd.contains("id")) out["id"] = cmd["id"];
    // The game asked to close (its exit button): this answer is the last one.
    if (gameQuit() && !quit_) {
        quit_ = true;
        out["gameQuit"] = true;
    }
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

Json Driver::answer(const json& cmd) {
    if (!cmd.is_object())
        throw DriverError("a command is a JSON object such as {\"cmd\": \"time\"}, got " + describeValue(cmd));
    auto it = cmd.find("cmd");
    if (it == cmd.end()) throw DriverError("missing \"cmd\" (the command's name)");
    if (!it->is_string()) throw DriverError("\"cmd\" must be a text, got " + describeValue(*it));
    const std::string name = it->get<std::string>();
    auto handler = commands_.find(name);
    if (handler == commands_.end()) {
        std::string known;
        for (const auto& [k, h] : commands_) known += (known.empty() ? "" : ", ") + k;
        throw DriverError("unknown command \"" + name + "\" (known: " + known + ")");
    }
    return handler->second(cmd);
}

void Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << handle(line) << '\n';
        out.flush();
        if (!out) break;
    }
}

long long Driver::step(long long n) {
    long long ran = 0;
    while (ran < n && !gameQuit()) {
        engine_.frame(options_.dt);
        ++ran;
        if (options_.afterFrame && !options_.afterFrame()) windowClosed_ = true;
    }
    return ran;
}

bool Driver::gameQuit() const {
    if (windowClosed_) return true;
    const Device* device = engine_.findService<Device>();
    return device && device->quitRequested();
}

Json Driver::cmdFrames(const json& cmd) {
    Args a(cmd, "frames");
    const long long n = step(a.whole("n", 0, kMaxFrames));
    return {{"frames", n}, {"frame", engine_.time().frameCount}};
}

Json Driver::cmdSeconds(const json& cmd) {
    Args a(cmd, "seconds");
    const double s = a.number("s");
    if (s < 0) a.fail("\"s\" must not be negative");
    // Whole frames of the fixed frame time that cover s seconds of real time.
    const double frames = std::ceil(s / options_.dt - 1e-6);
    if (frames > static_cast<double>(kMaxFrames))
        a.fail("\"s\" asks for more than " + std::to_string(kMaxFrames) + " frames");
    const long long n = step(static_cast<long long>(frames));
    return {{"frames", n}, {"frame", engine_.time().frameCount}};
}

Json Driver::cmdUntil(const json& cmd) {
    Args a(cmd, "until");
    const long long limit = a.whole("limit", 0, kMaxFrames, kDefaultUntilLimit);
    std::function<bool(Json & seen)> test;
    std::string what;
    if (a.has("log") || a.has("logContains")) {
        const bool exact = a.has("log");
        const std::string want = exact ? a.text("log") : a.text("logContains");
        const std::size_t since =
            static_cast<std::size_t>(a.whole("since", 0, static_cast<long long>(Log::get().size()), Log::get().size()));
        what = (exact ? "log line \"" : "log line containing \"") + want + "\"";
        test = [exact, want, since](Json& seen) {
            const auto lines = Log::get().since(since);
            const std::size_t from = std::max(since, Log::get().oldest());  // lines let go are skipped
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (exact ? lines[i].text == want : lines[i].text.find(want) != std::string::npos) {
                    seen = Json{{"index", from + i}, {"text", lines[i].text}, {"error", lines[i].error}};
                    return true;
                }
            }
            return false;
        };
    } else if (a.has("field")) {
        const char* ops[] = {"equals", "notEquals", "above", "below"};
        const char* op = nullptr;
        for (const char* o : ops)
            if (a.has(o)) {
                if (op)
                    a.fail(std::string("give one of equals, notEquals, above, below, not both \"") + op + "\" and \"" +
                           o + "\"");
                op = o;
            }
        if (!op) a.fail("a field condition needs one of \"equals\", \"notEquals\", \"above\", \"below\"");
        const json want = cmd[op];
        const std::string opName = op;
        if ((opName == "above" || opName == "below") && !want.is_number())
            a.fail("\"" + opName + "\" must be a number, got " + describeValue(want));
        what = "\"" + a.text("field") + "\" " + opName + " " + describeValue(want);
        test = [this, &cmd, want, opName](Json& seen) {
            try {
                seen = readValue(cmd, "until");
            } catch (const DriverError& e) {
                // Not there (yet): a scene may still be loading. The answer on timeout says why.
                seen = Json{{"problem", e.what()}};
                return false;
            }
            if (opName == "equals") return sameValue(seen, want);
            if (opName == "notEquals") return !sameValue(seen, want);
            if (!seen.is_number()) return false;
            return opName == "above" ? seen.get<double>() > want.get<double>()
                                     : seen.get<double>() < want.get<double>();
        };
    } else {
        a.fail("give a condition: \"log\" or \"logContains\" (a log line), or \"field\" with a comparison");
    }
    Json seen;
    long long n = 0;
    for (;;) {
        if (test(seen)) return {{"frames", n}, {"frame", engine_.time().frameCount}, {"value", seen}};
        if (n >= limit || gameQuit()) break;
        step(1);
        ++n;
    }
    std::string last =
        seen.is_null() ? "" : "; last seen: " + seen.dump(-1, ' ', false, json::error_handler_t::replace);
    if (gameQuit())
        throw DriverError("until: the game quit after " + std::to_string(n) + " frames before " + what + last);
    throw DriverError("until: not met within " + std::to_string(limit) + " frames: " + what + last);
}

Json Driver::cmdTime(const json&) {
    const Time& t = engine_.time();
    return {{"timeScale", t.timeScale}, {"pauseFactor", t.pauseFactor}, {"frame", t.frameCount},
            {"time", t.time},           {"realTime", t.realTime},       {"delta", t.delta},
            {"dt", options_.dt}};
}

Json Driver::cmdLog(const json& cmd) {
    Args a(cmd, "log");
    const std::size_t size = Log::get().size();
    const auto since = static_cast<std::size_t>(a.whole("since", 0, std::numeric_limits<long long>::max(), 0));
    Json lines = Json::array();
    const std::vector<LogLine> got = Log::get().since(since);
    std::size_t i = std::max(since, Log::get().oldest());  // lines older than the record holds are gone
    for (const LogLine& l : got) lines.push_back({{"index", i++}, {"text", l.text}, {"error", l.error}});
    // "next" is where the following read should start: past what was read, or the end of the log.
    return {{"lines", lines}, {"next", got.empty() ? size : i}};
}

Json Driver::treeOf(const SceneObject& o, bool includeHidden) const {
    Json node{{"name", o.name()}};
    if (includeHidden) node["shown"] = o.shown();
    Json comps = Json::array();
    for (const auto& c : o.components()) comps.push_back(classNameOf(*c));
    node["components"] = comps;
    Json kids = Json::array();
    for (Transform* t : o.transform().children()) {
        const SceneObject& child = t->sceneObject();
        if (child.pendingDestroy() || (!includeHidden && !child.shown())) continue;
        kids.push_back(treeOf(child, includeHidden));
    }
    if (!kids.empty()) node["children"] = kids;
    return node;
}

Json Driver::cmdTree(const json& cmd) {
    Args a(cmd, "tree");
    const bool all = a.flag("hidden", false);
    Json roots = Json::array();
    if (a.has("path")) {
        const std::string path = a.text("path");
        SceneObject* o = engine_.findByPath(path);
        if (!o) a.fail("no object at \"" + path + "\"");
        if (!all && !o->shown()) a.fail("\"" + path + "\" is not shown (add \"hidden\": true to see hidden objects)");
        roots.push_back(treeOf(*o, all));
    } else {
        for (SceneObject* r : engine_.roots())
            if (!r->pendingDestroy() && (all || r->shown())) roots.push_back(treeOf(*r, all));
    }
    return {{"tree", roots}};
}

Component& Driver::targetComponent(const json& cmd, const char* command) {
    Args a(cmd, command);
    if (a.has("class")) {
        if (a.has("path")) a.fail("give \"path\" (with \"component\") or \"class\", not both");
        const std::string name = a.text("class");
        const ComponentClass& cls = classNamed(a, name);
        Component* c = firstShown(engine_, cls);
        if (!c) a.fail("no shown " + name);
        return *c;
    }
    const std::string path = a.text("path");
    SceneObject* o = engine_.findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    const std::string name = a.text("component");
    const ComponentClass& cls = classNamed(a, name);
    Component* c = cls.findOn(*o);
    if (!c) a.fail("\"" + path + "\" has no " + name);
    return *c;
}

Json Driver::readValue(const json& cmd, const char* command) {
    Args a(cmd, command);
    const std::string field = a.text("field");
    if (a.has("component") || a.has("class")) {
        Component& c = targetComponent(cmd, command);
        const ComponentClass* cls = ComponentRegistry::get().classOf(c);
        if (cls && !cls->field(field)) {
            // Whether the component itself takes part: its object is shown and it is enabled.
            if (field == "shown") return c.isShown();
            if (field == "enabled") return c.enabled();
        }
        try {
            return ComponentRegistry::get().readField(c, field);
        } catch (const DataError& e) {
            a.fail(problemOf(e));
        }
    }
    const std::string path = a.text("path");
    SceneObject* o = engine_.findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    if (field == "shown") return o->shown();
    if (field == "active") return o->activeSelf();
    if (field == "name") return o->name();
    if (field == "tag") return o->tag();
    if (field == "layer") return o->layer();
    if (field == "position") return vec(o->transform().position());
    if (field == "localPosition") return vec(o->transform().localPosition());
    if (field == "eulerAngles") return vec(o->transform().eulerAngles());
    if (field == "localScale") return vec(o->transform().localScale());
    a.fail("an object has no field \"" + field +
           "\" (shown, active, name, tag, layer, position, localPosition, eulerAngles, localScale)");
}

Json Driver::cmdGet(const json& cmd) {
    return {{"value", readValue(cmd, "get")}};
}

Json Driver::cmdCall(const json& cmd) {
    Args a(cmd, "call");
    const std::string op = a.text("op");
    Component& c = targetComponent(cmd, "call");
    std::string argument;
    if (a.has("arg")) argument = a.text("arg");
    const std::string path = c.sceneObject().path();
    const std::string cls = classNameOf(c);
    const bool shown = c.isShown();
    try {
        ComponentRegistry::get().callOp(c, op, a.has("arg") ? &argument : nullptr);
    } catch (const DataError& e) {
        a.fail(problemOf(e));
    }
    return {{"path", path}, {"component", cls}, {"shown", shown}};
}

Json Driver::cmdPress(const json& cmd) {
    Args a(cmd, "press");
    const std::string path = a.text("path");
    SceneObject* o = engine_.findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    Button* button = o->getComponent<Button>();
    if (!button) a.fail("\"" + path + "\" has no Button");
    // A pointer down and up at the button's centre, routed as a finger's: whatever would stop a player stops this.
    const PressResult r = engine_.service<Ui>().pressButton(*button);
    if (!r) a.fail(r.reason);
    return {{"path", path}, {"pressed", true}};
}

Json Driver::cmdText(const json& cmd) {
    Args a(cmd, "text");
    const std::string path = a.text("path");
    SceneObject* o = engine_.findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    // A button's label usually sits on a child: the object's own Text, else the first one below it.
    const Text* t = o->getComponentInChildren<Text>(true);
    if (!t) a.fail("\"" + path + "\" has no Text on it or below it");
    return {{"text", t->text}, {"path", t->sceneObject().path()}, {"shown", t->isShown()}};
}

Json Driver::cmdAxis(const json& cmd) {
    Args a(cmd, "axis");
    if (!a.has("h") && !a.has("v")) a.fail("give \"h\" and/or \"v\", each from -1 to 1");
    // The stick cannot be pushed past its rim: a value outside [-1, 1] is a mistake in the script.
    auto read = [&](const char* key) {
        const double d = a.number(key);
        if (d < -1 || d > 1)
            a.fail(std::string("\"") + key + "\" must be from -1 to 1, got " + describeValue(cmd[key]));
        return static_cast<float>(d);
    };
    Input& input = engine_.service<Input>();
    if (a.has("h")) input.setAxisOverride("Horizontal", read("h"));
    if (a.has("v")) input.setAxisOverride("Vertical", read("v"));
    return {{"h", input.axis("Horizontal")}, {"v", input.axis("Vertical")}};
}

Json Driver::cmdKey(const json& cmd) {
    Args a(cmd, "key");
    const int code = keyCodeOf(a);
    const std::string state = a.text("state");
    if (state != "down" && state != "up") a.fail("\"state\" must be \"down\" or \"up\", got \"" + state + "\"");
    Input& input = engine_.service<Input>();
    // Held from the next frame on, as a real key press is; letting go hands the key back to the devices.
    if (state == "down")
        input.setKeyOverride(code, true);
    else
        input.setKeyOverride(code, std::nullopt);
    return {{"key", code}, {"held", input.key(code)}};
}

Json Driver::cmdPrefs(const json&) {
    Json values = Json::object();
    for (const auto& entry : engine_.service<PreferenceStore>().all())
        std::visit([&](const auto& v) { values[entry.first] = v; }, entry.second);
    return {{"prefs", values}};
}

Json Driver::cmdPrefsSet(const json& cmd) {
    Args a(cmd, "prefs-set");
    const std::string key = a.text("key");
    if (key.empty()) a.fail("\"key\" must not be empty");
    PreferenceStore& prefs = engine_.service<PreferenceStore>();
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

namespace {

/// What the simulated networks show and how they are set up, as the "ads" command answers it.
Json adsState(ads::AdNetworks& net) {
    Json full = nullptr;
    if (const auto f = net.fullScreenAd()) {
        full = {{"network", f->network},
                {"kind", f->kind},
                {"location", f->location},
                {"secondsShown", f->secondsShown},
                {"closeButtonShown", f->closeButtonShown},
                {"videoSecondsLeft", f->videoSecondsLeft},
                {"rewardEarned", f->rewardEarned}};
    }
    Json banners = Json::array();
    for (const auto& b : net.bannersOnScreen())
        banners.push_back({{"kind", ads::kindName(b.kind)},
                           {"width", b.size.width},
                           {"height", b.size.height},
                           {"position", ads::positionName(b.position)}});
    return {{"fullScreen", full},
            {"banners", banners},
            {"pendingAnswers", net.pendingAnswers()},
            {"settings", Json::parse(net.settings().toJson().dump())}};
}

}  // namespace

Json Driver::cmdAds(const json& cmd) {
    Args a(cmd, "ads");
    ads::AdNetworks& net = engine_.service<ads::AdNetworks>();
    const bool setting = a.has("kind") || a.has("field") || a.has("value") || a.has("preset");
    if (setting && a.has("action"))
        a.fail("give a setting (\"kind\" with \"field\" and \"value\", or \"preset\") or an \"action\", not both");
    if (setting) {
        const std::string kind = a.text("kind");
        std::optional<std::string> why;
        if (a.has("preset")) {
            if (a.has("field") || a.has("value")) a.fail("give \"preset\" or \"field\" with \"value\", not both");
            why = net.set(kind, "preset", json(a.text("preset")).dump());
        } else {
            const std::string field = a.text("field");
            why = net.set(kind, field, a.raw("value").dump());
        }
        if (why) a.fail(*why);
    } else if (a.has("action")) {
        const std::string action = a.text("action");
        std::string why;
        bool done = false;
        if (action == "watch")
            done = net.watchToEnd(&why);
        else if (action == "close")
            done = net.closeFullScreenAd(&why);
        else if (action == "click")
            done = net.clickFullScreenAd(&why);
        else if (action == "clickBanner")
            done = net.clickBanner(ads::AdKind::Banner, &why);
        else if (action == "clickRectangle")
            done = net.clickBanner(ads::AdKind::Rectangle, &why);
        else
            a.fail("unknown action \"" + action + "\" (watch, close, click, clickBanner, clickRectangle)");
        if (!done) a.fail(action + ": " + why);
    }
    return adsState(net);
}

Json Driver::cmdScene(const json& cmd) {
    Args a(cmd, "scene");
    SceneManager* scenes = engine_.findService<SceneManager>();
    if (a.has("load")) {
        const std::string name = a.text("load");
        if (!scenes) scenes = &engine_.service<SceneManager>();
        const std::size_t before = Log::get().size();
        if (!scenes->open(name)) {
            std::string why = "scene \"" + name + "\" could not be opened";
            for (const LogLine& l : Log::get().since(before))
                if (l.error) why = l.text;
            a.fail(why);
        }
    }
    // A scene the app built in code is known by the name it was started as.
    std::string name = scenes && !scenes->activeScene().empty() ? scenes->activeScene() : options_.scene;
    return {{"scene", name}, {"loading", scenes && scenes->loading()}};
}

Json Driver::cmdScreenshot(const json& cmd) {
    Args a(cmd, "screenshot");
    const std::string file = a.text("file");
    const std::string ext = file.size() >= 4 ? file.substr(file.size() - 4) : "";
    if (!sameLetters(ext, ".png")) a.fail("\"file\" must name a .png file, got \"" + file + "\"");
    const Display* display = engine_.findService<Display>();
    Renderer* renderer = engine_.findService<Renderer>();
    if (!options_.canScreenshot || !display || !display->hasGl || !renderer)
        a.fail("only an --offscreen run draws frames to take a picture of");
    // Draw the scene as it stands now (time does not move), then read it back.
    engine_.render();
    const std::size_t before = Log::get().size();
    if (!renderer->captureFrame(*display).writePng(file)) {
        std::string why = "cannot write \"" + file + "\"";
        for (const LogLine& l : Log::get().since(before))
            if (l.error) why = l.text;
        a.fail(why);
    }
    return {{"file", file}, {"width", display->width}, {"height", display->height}};
}

Json Driver::cmdQuit(const json&) {
    quit_ = true;
    return {{"quit", true}};
}

int runDriveOnStdio(Engine& engine, DriverOptions options) {
    // Answers keep the real standard output to themselves; anything else printed there goes to stderr.
    std::fflush(stdout);
    const int answerFd = ::dup(STDOUT_FILENO);
    if (answerFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        logError("drive: cannot set standard output aside for answers");
        return 1;
    }
    std::FILE* answers = ::fdopen(answerFd, "w");
    if (!answers) {
        logError("drive: cannot write answers to standard output");
        return 1;
    }
    // A client that goes away ends the run instead of killing the process mid-frame.
    std::signal(SIGPIPE, SIG_IGN);
    Driver driver(engine, options);
    std::string line;
    int code = 0;
    while (!driver.quitRequested() && std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string out = driver.handle(line) + "\n";
        if (std::fwrite(out.data(), 1, out.size(), answers) != out.size() || std::fflush(answers) != 0) {
            logError("drive: standard output closed; stopping");
            code = 1;
            break;
        }
    }
    std::fclose(answers);
    return code;
}

}  // namespace sky::app

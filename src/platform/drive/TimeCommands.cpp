// The driver's commands that move time: frames, seconds, until, time, and quit, which ends the run.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/data/ComponentRegistry.h"
#include "platform/data/DriveQuery.h"
#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky::drive {

namespace {

using nlohmann::json;

/// Caps one command's run so that a typo (1e12 frames) does not hang the client forever.
constexpr long long kMaxFrames = 10'000'000;
/// The frame limit of "until" when the command names none.
constexpr long long kDefaultUntilLimit = 600;

Json cmdFrames(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "frames");
    const long long n = s.step(a.whole("n", 0, kMaxFrames));
    return {{"frames", n}, {"frame", s.engine().time().frameCount}};
}

Json cmdSeconds(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "seconds");
    const double secs = a.number("s");
    if (secs < 0) a.fail("\"s\" must not be negative");
    // Whole frames of the fixed frame time that cover s seconds of real time.
    const double frames = std::ceil(secs / s.frameSeconds() - 1e-6);
    if (frames > static_cast<double>(kMaxFrames))
        a.fail("\"s\" asks for more than " + std::to_string(kMaxFrames) + " frames");
    const long long n = s.step(static_cast<long long>(frames));
    return {{"frames", n}, {"frame", s.engine().time().frameCount}};
}

/// A condition of "until": tests it once and leaves what it saw in `seen`.
using Condition = std::function<bool(Json& seen)>;

Condition logCondition(const DriveArgs& a, std::string& what) {
    const bool exact = a.has("log");
    const std::string want = exact ? a.text("log") : a.text("logContains");
    const std::size_t since =
        static_cast<std::size_t>(a.whole("since", 0, static_cast<long long>(Log::get().size()), Log::get().size()));
    what = (exact ? "log line \"" : "log line containing \"") + want + "\"";
    return [exact, want, since](Json& seen) {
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
}

Condition fieldCondition(DriveSession& s, const DriveArgs& a, std::string& what) {
    const char* ops[] = {"equals", "notEquals", "above", "below"};
    const char* op = nullptr;
    for (const char* o : ops)
        if (a.has(o)) {
            if (op)
                a.fail(std::string("give one of equals, notEquals, above, below, not both \"") + op + "\" and \"" + o +
                       "\"");
            op = o;
        }
    if (!op) a.fail("a field condition needs one of \"equals\", \"notEquals\", \"above\", \"below\"");
    // A target that cannot name anything, however long the game runs, is refused at once.
    if (!a.has("path") && !a.has("class")) a.fail("a field condition needs \"path\" or \"class\"");
    if (a.has("path") && a.text("path").empty()) a.fail("\"path\" must not be empty");
    if (a.has("class")) {
        const std::string cls = a.text("class");
        if (!ComponentRegistry::get().find(cls)) a.fail("no component class is called \"" + cls + "\"");
    }
    if (a.has("component")) {
        const std::string cls = a.text("component");
        if (!ComponentRegistry::get().find(cls)) a.fail("no component class is called \"" + cls + "\"");
    }
    const json want = a.command()[op];
    const std::string opName = op;
    if ((opName == "above" || opName == "below") && !want.is_number())
        a.fail("\"" + opName + "\" must be a number, got " + describeValue(want));
    const std::string field = a.text("field");
    what = "\"" + field + "\" " + opName + " " + describeValue(want);
    const json& cmd = a.command();
    return [&s, &cmd, want, opName](Json& seen) {
        try {
            seen = readValue(s.engine(), cmd, "until");
        } catch (const DriveError& e) {
            // Not there (yet): a scene may still be loading. The answer on timeout says why.
            seen = Json{{"problem", e.what()}};
            return false;
        }
        if (opName == "equals") return sameValue(seen, want);
        if (opName == "notEquals") return !sameValue(seen, want);
        if (!seen.is_number()) return false;
        return opName == "above" ? seen.get<double>() > want.get<double>() : seen.get<double>() < want.get<double>();
    };
}

Json cmdUntil(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "until");
    const long long limit = a.whole("limit", 0, kMaxFrames, kDefaultUntilLimit);
    Condition test;
    std::string what;
    const bool onField = !a.has("log") && !a.has("logContains") && a.has("field");
    if (a.has("log") || a.has("logContains"))
        test = logCondition(a, what);
    else if (onField)
        test = fieldCondition(s, a, what);
    else
        a.fail("give a condition: \"log\" or \"logContains\" (a log line), or \"field\" with a comparison");

    // A field's object that was there and is then destroyed will never meet the condition: say so at once
    // instead of waiting out the limit.
    Ref<SceneObject> subject;
    std::string subjectPath;
    auto destroyed = [&] {
        if (!onField) return false;
        if (SceneObject* o = subjectOf(s.engine(), cmd); o && !o->pendingDestroy()) {
            subject = o;
            subjectPath = o->path();
            return false;
        }
        return !subjectPath.empty() && !subject;
    };

    Json seen;
    long long n = 0;
    for (;;) {
        if (test(seen)) return {{"frames", n}, {"frame", s.engine().time().frameCount}, {"value", seen}};
        if (destroyed())
            a.fail("\"" + subjectPath + "\" was destroyed after " + std::to_string(n) + " frames, before " + what);
        if (n >= limit || s.gameQuit()) break;
        s.step(1);
        ++n;
    }
    std::string last =
        seen.is_null() ? "" : "; last seen: " + seen.dump(-1, ' ', false, json::error_handler_t::replace);
    if (s.gameQuit()) a.fail("the game quit after " + std::to_string(n) + " frames before " + what + last);
    a.fail("not met within " + std::to_string(limit) + " frames: " + what + last);
}

Json cmdTime(DriveSession& s, const json&) {
    const Time& t = s.engine().time();
    return {{"timeScale", t.timeScale}, {"pauseFactor", t.pauseFactor}, {"frame", t.frameCount},
            {"time", t.time},           {"realTime", t.realTime},       {"delta", t.delta},
            {"dt", s.frameSeconds()}};
}

Json cmdQuit(DriveSession& s, const json&) {
    s.requestQuit();
    return {{"quit", true}};
}

}  // namespace

SKY_DRIVE_COMMAND("frames", cmdFrames);
SKY_DRIVE_COMMAND("seconds", cmdSeconds);
SKY_DRIVE_COMMAND("until", cmdUntil);
SKY_DRIVE_COMMAND("time", cmdTime);
SKY_DRIVE_COMMAND("quit", cmdQuit);

}  // namespace sky::drive

#pragma once
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Driver.h"

namespace sky::test {

/// A step of a drive script whose answer was not the one written under it.
struct ScriptMismatch {
    int line = 0;  ///< the line of the expected answer (or of the command, when it had none)
    std::string command, expected, got;
};

/// True when every member written in `want` is in `got` with that value: numbers by value, objects member by
/// member (members not written are not checked), lists item by item, and a text ending in "..." matches any
/// text that starts with the rest.
inline bool answerMatches(const nlohmann::json& got, const nlohmann::json& want) {
    if (want.is_object()) {
        if (!got.is_object()) return false;
        for (const auto& [k, v] : want.items())
            if (!got.contains(k) || !answerMatches(got[k], v)) return false;
        return true;
    }
    if (want.is_array()) {
        if (!got.is_array() || got.size() != want.size()) return false;
        for (std::size_t i = 0; i < want.size(); ++i)
            if (!answerMatches(got[i], want[i])) return false;
        return true;
    }
    if (want.is_number() && got.is_number()) return want.get<double>() == got.get<double>();
    if (want.is_string() && got.is_string()) {
        const std::string& w = want.get_ref<const std::string&>();
        const std::string& g = got.get_ref<const std::string&>();
        if (w.size() >= 3 && w.compare(w.size() - 3, 3, "...") == 0) return g.rfind(w.substr(0, w.size() - 3), 0) == 0;
        return w == g;
    }
    return got == want;
}

/// Plays a drive script through the driver, as a QA engineer would type it:
///
///     # comments and blank lines are skipped
///     > {"cmd": "press", "path": "Canvas/Play"}
///     < {"ok": true}
///     > {"cmd": "frames", "n": 60}
///
/// Each "> " line is a command; a "< " line right after it is the answer expected (see answerMatches); a
/// command with no expected answer must answer "ok": true. Returns every step that went otherwise (empty: the
/// script ran as written). A file that cannot be read is one mismatch at line 0.
inline std::vector<ScriptMismatch> runDriveScript(app::Driver& driver, const std::filesystem::path& file) {
    std::vector<ScriptMismatch> out;
    std::ifstream in(file);
    if (!in) return {{0, "", "", file.string() + ": cannot be read"}};
    std::string line, command, answer;
    int number = 0, commandLine = 0;
    bool pending = false;  // a command whose answer has not been checked yet
    auto checkOk = [&] {
        if (pending && !answerMatches(nlohmann::json::parse(answer), {{"ok", true}}))
            out.push_back({commandLine, command, R"({"ok":true})", answer});
        pending = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("> ", 0) == 0) {
            checkOk();
            command = line.substr(2);
            answer = driver.handle(command);
            commandLine = number;
            pending = true;
        } else if (line.rfind("< ", 0) == 0) {
            const nlohmann::json want = nlohmann::json::parse(line.substr(2), nullptr, false);
            if (!pending || want.is_discarded()) {
                out.push_back({number, command, line, "an expected answer must follow a command and be JSON"});
            } else if (!answerMatches(nlohmann::json::parse(answer), want)) {
                out.push_back({number, command, line.substr(2), answer});
            }
            pending = false;
        } else if (!line.empty() && line[0] != '#' && line.find_first_not_of(" \t\r") != std::string::npos) {
            out.push_back({number, "", "", "not a command (> ), an answer (< ) or a comment (#): " + line});
        }
    }
    checkOk();
    return out;
}

}  // namespace sky::test

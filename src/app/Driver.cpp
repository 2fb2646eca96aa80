#include "app/Driver.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky::app {

using drive::describeValue;
using drive::DriveError;
using nlohmann::json;

Driver::Driver(Engine& engine, DriverOptions options) : engine_(engine), options_(std::move(options)) {}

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

/// An error quotes what it was given; a line of megabytes would come back as an answer of megabytes. The start
/// of the error says what was wrong, so a longer one is cut there.
constexpr std::size_t kMaxErrorBytes = 400;

std::string bounded(std::string error) {
    if (error.size() <= kMaxErrorBytes) return error;
    std::size_t cut = kMaxErrorBytes;
    while (cut > 0 && (static_cast<unsigned char>(error[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    const std::size_t all = error.size();
    error.resize(cut);
    return error + "... (cut short, " + std::to_string(all) + " bytes in all)";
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
        out["error"] = bounded(std::string("not a JSON line: ") + e.what());
        return out.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    try {
        Json body = answer(cmd);
        out["ok"] = true;
        for (auto& [k, v] : body.items()) out[k] = v;
    } catch (const std::exception& e) {
        out = Json();
        out["ok"] = false;
        out["error"] = bounded(e.what());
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

Driver::Json Driver::answer(const json& cmd) {
    if (!cmd.is_object())
        throw DriveError("a command is a JSON object such as {\"cmd\": \"time\"}, got " + describeValue(cmd));
    auto it = cmd.find("cmd");
    if (it == cmd.end()) throw DriveError("missing \"cmd\" (the command's name)");
    if (!it->is_string()) throw DriveError("\"cmd\" must be a text, got " + describeValue(*it));
    const std::string name = it->get<std::string>();
    const drive::DriveHandler* handler = drive::DriveCommands::get().find(name);
    if (!handler) {
        std::string known;
        for (const std::string& k : drive::DriveCommands::get().names()) known += (known.empty() ? "" : ", ") + k;
        throw DriveError("unknown command \"" + name + "\" (known: " + known + ")");
    }
    return (*handler)(*this, cmd);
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

#pragma once
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sky::drive {

/// What a command answers when it cannot be carried out: the text becomes the answer's "error".
/// A refused command. The message is read back as a C string, which a NUL byte from the command (a path, a
/// name) would end early; such a byte is written out as \0.
struct DriveError : std::runtime_error {
    explicit DriveError(const std::string& what);
};

/// A value as a message shows it: texts quoted, objects and lists by their kind.
std::string describeValue(const nlohmann::json& v);
/// Equal apart from letter case (key names, file endings).
bool sameLetters(std::string_view a, std::string_view b);
/// Equal as a script means it: numbers by value (3 equals 3.0), lists and objects member by member.
bool sameValue(const nlohmann::ordered_json& have, const nlohmann::json& want);

/// Reads the arguments of one command, with messages that say which command, which argument and what was wrong.
class DriveArgs {
public:
    DriveArgs(const nlohmann::json& cmd, std::string command) : cmd_(cmd), name_(std::move(command)) {}

    const nlohmann::json& command() const { return cmd_; }
    bool has(const char* key) const { return cmd_.contains(key); }
    /// Throws a DriveError "<command>: <what>".
    [[noreturn]] void fail(const std::string& what) const { throw DriveError(name_ + ": " + what); }

    const nlohmann::json& raw(const char* key) const;
    std::string text(const char* key) const;
    std::string text(const char* key, std::string fallback) const { return has(key) ? text(key) : fallback; }
    /// A finite number.
    double number(const char* key) const;
    /// A whole number from lo to hi (a float with no fraction counts).
    long long whole(const char* key, long long lo, long long hi) const;
    long long whole(const char* key, long long lo, long long hi, long long fallback) const {
        return has(key) ? whole(key, lo, hi) : fallback;
    }
    bool flag(const char* key, bool fallback) const;

private:
    const nlohmann::json& cmd_;
    std::string name_;
};

}  // namespace sky::drive

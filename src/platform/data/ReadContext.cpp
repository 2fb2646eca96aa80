/*
 * Turns the steps of a ReadContext into a JSON pointer and its problems into a DataError.
 * expected() words its message with show() and hands it to fail(), which adds pointer() at the
 * moment of the throw, so the steps must still be in place when a problem is reported.
 */
#include "platform/data/ReadContext.h"

namespace sky {

std::string ReadContext::pointer() const {
    if (path_.empty()) return "/";
    std::string out;
    for (const auto& part : path_) {
        out += '/';
        if (const auto* key = std::get_if<std::string>(&part)) {
            // JSON pointer escapes, so that a key holding '/' still names one step.
            for (char c : *key) {
                // The key "a/b~c" comes out as "a~1b~0c".
                if (c == '~')
                    out += "~0";
                else if (c == '/')
                    out += "~1";
                else
                    out += c;
            }
        } else {
            out += std::to_string(std::get<std::size_t>(part));
        }
    }
    return out;
}

void ReadContext::fail(const std::string& problem) const {
    throw DataError(file_, pointer(), problem);
}

void ReadContext::expected(std::string_view what, const nlohmann::json& got) const {
    fail("expected " + std::string(what) + ", got " + show(got));
}

SceneObject* ReadContext::findObject(std::string_view path) const {
    if (!finder_) fail("a reference (\"" + std::string(path) + "\") cannot be resolved here");
    return finder_(path);
}

std::string ReadContext::show(const nlohmann::json& value) {
    constexpr std::size_t kMax = 48;
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    if (value.is_discarded()) return "nothing";
    // Invalid UTF-8 is replaced, because the default handler would throw while a message is being
    // made.
    std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (s.size() > kMax) s = s.substr(0, kMax) + "...";
    return s;
}

}  // namespace sky

/*
 * Checks and converts the JSON arguments of a driver command, and compares JSON values for
 * scripts. The typed readers fetch the value through raw(), which refuses a missing key, then test
 * its type and throw a DriveError through fail() with describeValue() showing what came instead.
 * No reader converts between kinds, so a number in quotes is refused as a number.
 */
#include "platform/drive/DriveArgs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/Log.h"

namespace sky::drive {

using nlohmann::json;

DriveError::DriveError(const std::string& what) : std::runtime_error(withNulShown(what)) {}

std::string describeValue(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case json::value_t::string:
            // The replace handler matters here: by default dump() throws on invalid UTF-8, which
            // would hide the message being built.
            return v.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        default:
            return v.dump();
    }
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts are needed because std::tolower is undefined for negative char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool sameValue(const nlohmann::ordered_json& have, const json& want) {
    if (have.is_number() && want.is_number()) return have.get<double>() == want.get<double>();
    if (have.is_array() && want.is_array()) {
        if (have.size() != want.size()) return false;
        for (std::size_t i = 0; i < have.size(); ++i)
            if (!sameValue(have[i], want[i])) return false;
        return true;
    }
    if (have.is_object() && want.is_object()) {
        // Equal sizes plus every wanted key being present mean the key sets match; the order of
        // the keys does not count.
        if (have.size() != want.size()) return false;
        for (auto& [k, v] : want.items())
            if (!have.contains(k) || !sameValue(have[k], v)) return false;
        return true;
    }
    return have.type() == want.type() && have.dump() == want.dump();
}

const json& DriveArgs::raw(const char* key) const {
    auto it = cmd_.find(key);
    if (it == cmd_.end()) fail(std::string("missing \"") + key + "\"");
    return *it;
}

std::string DriveArgs::text(const char* key) const {
    const json& v = raw(key);
    if (!v.is_string()) fail(std::string("\"") + key + "\" must be a text, got " + describeValue(v));
    return v.get<std::string>();
}

double DriveArgs::number(const char* key) const {
    const json& v = raw(key);
    if (!v.is_number()) fail(std::string("\"") + key + "\" must be a number, got " + describeValue(v));
    const double d = v.get<double>();
    if (!std::isfinite(d)) fail(std::string("\"") + key + "\" must be a finite number");
    return d;
}

long long DriveArgs::whole(const char* key, long long lo, long long hi) const {
    const json& v = raw(key);
    long long n = 0;
    bool outside = false;  // a whole number too large for the range (and perhaps for a long long)
    // Must be tested before is_number_integer(), which is also true for unsigned values and would
    // read a huge one into a long long.
    if (v.is_number_unsigned()) {
        // A negative hi is raised to 0, as the cast would turn it into a huge limit. With hi = -1
        // a value of 0 passes here and is refused by the range test below.
        outside = v.get<unsigned long long>() > static_cast<unsigned long long>(std::max(hi, 0LL));
        if (!outside) n = static_cast<long long>(v.get<unsigned long long>());
    } else if (v.is_number_integer()) {
        n = v.get<long long>();
    } else if (v.is_number_float() && std::isfinite(v.get<double>()) &&
               v.get<double>() == std::floor(v.get<double>())) {
        const double d = v.get<double>();
        outside = std::fabs(d) >= 9e15;  // beyond that a double no longer holds every whole number
        // Converting a double that does not fit a long long is undefined, so n stays 0 and outside
        // alone causes the refusal.
        if (!outside) n = static_cast<long long>(d);
    } else {
        fail(std::string("\"") + key + "\" must be a whole number, got " + describeValue(v));
    }
    if (outside || n < lo || n > hi)
        fail(std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ", got " + describeValue(v));
    return n;
}

bool DriveArgs::flag(const char* key, bool fallback) const {
    // The fallback covers only an absent key; a key holding null is refused.
    if (!has(key)) return fallback;
    const json& v = raw(key);
    if (!v.is_boolean()) fail(std::string("\"") + key + "\" must be true or false, got " + describeValue(v));
    return v.get<bool>();
}

}  // namespace sky::drive

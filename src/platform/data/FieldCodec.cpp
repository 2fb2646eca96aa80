/*
 * Reads and checks JSON numbers, colours, vectors and object references for the field codecs. Each
 * reader reports bad input through the ReadContext, whose fail and expected must not return,
 * because the code after a check assumes that it passed. Vectors go through readFloats, which
 * hands each element to the float codec, so both share the same range check.
 */
#include "platform/data/FieldCodec.h"

#include <cstdio>

namespace sky {

namespace detail {

double numberOf(const nlohmann::json& j, ReadContext& ctx) {
    if (!j.is_number()) ctx.expected("a number", j);
    return j.get<double>();
}

// Fills out as it goes, so an error halfway leaves it partly written; the vector codec passes a
// temporary for that reason. With colour set, out must have room for four floats, because a string
// writes alpha whatever n is.
void readFloats(const nlohmann::json& j, float* out, int n, ReadContext& ctx, bool colour) {
    if (colour && j.is_string()) {
        // "#RRGGBB" or "#RRGGBBAA"
        const std::string s = j.get<std::string>();
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) ctx.expected("a colour \"#RRGGBB\" or \"#RRGGBBAA\"", j);
        // Alpha starts opaque and is overwritten only by the eight-digit form. "#FF8000" gives 1,
        // 128/255 (about 0.502), 0 and alpha 1.
        out[3] = 1.0f;
        for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k)
            out[k] = static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        return;
    }
    if (!j.is_array() || j.size() != static_cast<std::size_t>(n))
        ctx.expected("an array of " + std::to_string(n) + " numbers", j);
    for (int i = 0; i < n; ++i) {
        auto step = ctx.at(static_cast<std::size_t>(i));
        FieldCodec<float>::fromJson(j[static_cast<std::size_t>(i)], out[i], ctx);
    }
}

nlohmann::json floats(const float* v, int n) {
    nlohmann::json out = nlohmann::json::array();
    for (int i = 0; i < n; ++i) out.push_back(FieldCodec<float>::toJson(v[i]));
    return out;
}

// JSON null gives a null pointer, while a path that finds nothing is an error. A null
// componentName means the caller takes plain paths only, so the object form is refused. The name
// is left untouched when no "component" is given, which lets the caller fall back to its own
// class.
SceneObject* objectAt(const nlohmann::json& j, ReadContext& ctx, std::string* componentName) {
    if (j.is_null()) return nullptr;
    std::string path;
    if (j.is_string()) {
        path = j.get<std::string>();
    } else if (componentName && j.is_object()) {
        // Checks every key and value before any is used, so the string reads below cannot meet
        // another type.
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto step = ctx.at(it.key());
            if (it.key() != "object" && it.key() != "component")
                ctx.fail("unknown key \"" + it.key() + "\" (a reference has object and component)");
            if (!it->is_string()) ctx.expected("a string", *it);
        }
        if (!j.contains("object")) ctx.fail("a reference needs \"object\"");
        path = j["object"].get<std::string>();
        if (j.contains("component")) *componentName = j["component"].get<std::string>();
    } else {
        ctx.expected(componentName ? "a path, {\"object\", \"component\"} or null" : "a path or null", j);
    }
    if (path.empty()) ctx.fail("an empty path names no object (use null for none)");
    SceneObject* o = ctx.findObject(path);
    if (!o) ctx.fail("no object at \"" + path + "\"");
    return o;
}

}  // namespace detail

void FieldCodec<std::int32_t>::fromJson(const nlohmann::json& j, std::int32_t& out, ReadContext& ctx) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Must come before the signed test, which is also true for unsigned values: read as signed,
    // 18446744073709551615 would turn into -1 and pass the range check.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(hi)) ctx.expected("a 32-bit integer", j);
        out = static_cast<std::int32_t>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < lo || v > hi) ctx.expected("a 32-bit integer", j);
        out = static_cast<std::int32_t>(v);
    } else if (j.is_number_float()) {
        const double v = j.get<double>();
        // Whole numbers written as floats are accepted: 3.0 reads as 3, while 3.5 is refused. A
        // double holds both 32-bit limits exactly, so the comparison does not round.
        if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) ctx.expected("a 32-bit integer", j);
        out = static_cast<std::int32_t>(v);
    } else {
        ctx.expected("a 32-bit integer", j);
    }
}

void FieldCodec<float>::fromJson(const nlohmann::json& j, float& out, ReadContext& ctx) {
    const double v = detail::numberOf(j, ctx);
    // Checked as a double before narrowing, because casting a value such as 1e39 to float would be
    // undefined.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        ctx.expected("a number within the range of a float", j);
    out = static_cast<float>(v);
}

}  // namespace sky

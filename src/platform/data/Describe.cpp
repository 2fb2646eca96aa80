/*
 * Small text helpers that shorten a qualified name to its last part and word a number range for
 * messages.
 */
#include "platform/data/Describe.h"

#include <cstdio>

namespace sky::detail {

std::string_view unqualifiedName(std::string_view name) {
    const auto colons = name.rfind("::");
    // In "sky::Slider" the last "::" is at 3, so 5 characters go and "Slider" remains.
    if (colons != std::string_view::npos) name.remove_prefix(colons + 2);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name;
}

}  // namespace sky::detail

namespace sky {

namespace {
std::string shortNumber(double d) {
    char text[32];
    // %g drops trailing zeros: 0.5 prints as "0.5", not "0.500000".
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}
}  // namespace

std::string limitsText(double lo, double hi) {
    return "a number from " + shortNumber(lo) + " to " + shortNumber(hi);
}

}  // namespace sky

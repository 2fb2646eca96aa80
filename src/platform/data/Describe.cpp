#include "platform/data/Describe.h"

namespace sky::detail {

std::string_view unqualifiedName(std::string_view name) {
    const auto colons = name.rfind("::");
    if (colons != std::string_view::npos) name.remove_prefix(colons + 2);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name;
}

}  // namespace sky::detail

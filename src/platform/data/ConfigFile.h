#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sky {

/// Reads a configuration file (ad identifiers, network settings, store links...) the bounded way every data
/// file is read: a size limit and a nesting limit checked before the document is built. Fills `out` and returns
/// nothing when it reads; otherwise returns the one message `file: /: what is wrong` and leaves `out` alone.
std::optional<std::string> readConfigFile(const std::filesystem::path& file, nlohmann::json& out);

}  // namespace sky

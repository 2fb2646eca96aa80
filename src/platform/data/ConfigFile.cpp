/*
 * Turns the DataError thrown by readJsonFile into a returned message; out is assigned only after
 * the read has succeeded.
 */
#include "platform/data/ConfigFile.h"

#include "platform/data/DataError.h"
#include "platform/data/SceneFile.h"

namespace sky {

std::optional<std::string> readConfigFile(const std::filesystem::path& file, nlohmann::json& out) {
    try {
        out = readJsonFile(file).doc;
    } catch (const DataError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace sky

/*
 * Builds the full message first: the base class is initialised before the members, so the strings
 * are read before they are moved from.
 */
#include "platform/data/DataError.h"

#include "platform/engine/Log.h"

namespace sky {

DataError::DataError(std::string file, std::string jsonPath, std::string problem)
    : std::runtime_error(withNulShown(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + problem)),
      file_(std::move(file)),
      jsonPath_(jsonPath.empty() ? std::string("/") : std::move(jsonPath)),
      problem_(std::move(problem)) {}

}  // namespace sky

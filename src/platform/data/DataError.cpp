#include "platform/data/DataError.h"

namespace sky {

namespace {
std::string compose(const std::string& file, const std::string& path, const std::string& problem) {
    return file + ": " + (path.empty() ? std::string("/") : path) + ": " + problem;
}
}  // namespace

DataError::DataError(std::string file, std::string jsonPath, std::string problem)
    : std::runtime_error(compose(file, jsonPath, problem)),
      file_(std::move(file)),
      jsonPath_(jsonPath.empty() ? std::string("/") : std::move(jsonPath)),
      problem_(std::move(problem)) {}

}  // namespace sky

#include "platform/data/DataError.h"

namespace sky {

namespace {
/// The message is read back as a C string; a NUL byte the data carried (a name, a key) is written out as \0 so
/// that it cannot end the message early.
std::string compose(const std::string& file, const std::string& path, const std::string& problem) {
    const std::string whole = file + ": " + (path.empty() ? std::string("/") : path) + ": " + problem;
    std::string out;
    out.reserve(whole.size());
    for (char ch : whole) {
        if (ch == '\0')
            out += "\\0";
        else
            out += ch;
    }
    return out;
}
}  // namespace

DataError::DataError(std::string file, std::string jsonPath, std::string problem)
    : std::runtime_error(compose(file, jsonPath, problem)),
      file_(std::move(file)),
      jsonPath_(jsonPath.empty() ? std::string("/") : std::move(jsonPath)),
      problem_(std::move(problem)) {}

}  // namespace sky

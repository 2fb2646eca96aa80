#pragma once
#include <stdexcept>
#include <string>

namespace sky {

/// The one error of the data layer: a file that cannot be read as the game expects. Its message is
/// `file: /json/path: what is wrong`, e.g.
/// `assets/scenes/GamePlay.json: /objects/12/components/0/moveSpeed: expected a number, got "fast"`.
class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string jsonPath, std::string problem);

    const std::string& file() const { return file_; }
    /// A JSON pointer into the file ("/" for the whole document).
    const std::string& jsonPath() const { return jsonPath_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_;
    std::string jsonPath_;
    std::string problem_;
};

}  // namespace sky

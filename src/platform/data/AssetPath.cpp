#include "platform/data/AssetPath.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace sky {

namespace {
std::filesystem::path& root() {
    static std::filesystem::path r = std::filesystem::path(SKYCUT_ASSET_DIR);
    return r;
}
}  // namespace

const std::filesystem::path& assetRoot() {
    return root();
}

void setAssetRoot(std::filesystem::path r) {
    root() = std::move(r);
}

std::filesystem::path assetPath(std::string_view relative) {
    return root() / std::filesystem::path(relative);
}

namespace {
/// True when a path's text is already in normal form for the steps it has: no empty, "." or ".." step.
bool plainSteps(std::string_view p) {
    std::size_t start = 0;
    while (start <= p.size()) {
        const std::size_t end = std::min(p.find('/', start), p.size());
        const std::string_view step = p.substr(start, end - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}
}  // namespace

std::string displayPath(const std::filesystem::path& file) {
    // The common case without the path library's normal forms (a start names thirty-odd files): a file the game
    // made from the assets folder and plain steps.
    const std::string& folder = assetRoot().native();
    const std::string& whole = file.native();
    if (!folder.empty() && folder.front() == '/' && whole.size() > folder.size() + 1 &&
        whole.compare(0, folder.size(), folder) == 0 && whole[folder.size()] == '/') {
        const std::string_view rel = std::string_view(whole).substr(folder.size() + 1);
        if (plainSteps(std::string_view(folder).substr(1)) && plainSteps(rel)) return "assets/" + std::string(rel);
    }
    const std::filesystem::path rel = file.lexically_normal().lexically_relative(root().lexically_normal());
    if (!rel.empty() && *rel.begin() != "..") return (std::filesystem::path("assets") / rel).generic_string();
    return file.generic_string();
}

bool readFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;  // a folder opens, then fails to read
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank while being read is taken as far as it went.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace sky

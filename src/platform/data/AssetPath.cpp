#include "platform/data/AssetPath.h"

#include <fstream>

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

std::string displayPath(const std::filesystem::path& file) {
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

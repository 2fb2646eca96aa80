#include "platform/data/AssetPath.h"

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

}  // namespace sky

#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

/// The folder the game's data is read from: the build's asset folder (SKYCUT_ASSET_DIR) unless a test or
/// tool points it elsewhere. Set it before loading starts; it is read from the loader's worker thread.
const std::filesystem::path& assetRoot();
void setAssetRoot(std::filesystem::path root);

/// A file or folder under the asset folder: assetPath("scenes/GamePlay.json"), assetPath("sounds/cut.wav").
/// Every area finds its data through this one helper.
std::filesystem::path assetPath(std::string_view relative);

/// How messages name a file: "assets/scenes/GamePlay.json" for files under the asset folder, else the
/// path as given.
std::string displayPath(const std::filesystem::path& file);

/// The whole of a regular file in one read into `bytes` (fonts, sounds, pictures). False, with `bytes` empty,
/// when it is not a regular file or cannot be read.
bool readFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);

}  // namespace sky

#pragma once
#include <filesystem>

namespace sky::sdl {

/// The game's per-user data folder from SDL (`~/.local/share/skycut/` on Linux), made if missing. Empty, with a
/// log line, when the system has none (no home folder).
std::filesystem::path userDataDir();

}  // namespace sky::sdl

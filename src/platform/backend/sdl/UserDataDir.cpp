#include "platform/backend/sdl/UserDataDir.h"

#include <SDL.h>

#include <string>

#include "platform/engine/Log.h"

namespace sky::sdl {

std::filesystem::path userDataDir() {
    // No organisation folder: the game's data sits directly under the user's data folder.
    char* path = SDL_GetPrefPath("", "skycut");
    if (!path) {
        logError(std::string("No per-user data folder (") + SDL_GetError() +
                 "); progress lasts only while the game runs. Start the game with --data-dir DIR to keep it.");
        return {};
    }
    std::filesystem::path dir(path);
    SDL_free(path);
    return dir;
}

}  // namespace sky::sdl

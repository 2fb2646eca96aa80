#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/OffscreenWindow.h"

namespace sky {

namespace {

// A window looks for game pads only once its first frame is presented: at a start, walking the system's input
// devices took the main thread from loading the GL driver. A window let go lets go of them too.
TEST(SdlWindow, LooksForGamePadsOnceItsFirstFrameIsPresented) {
    std::string error;
    auto window = test::openOffscreenWindow(error, 64, 64);
    if (!window) {
        std::printf("[  SKIPPED ] no OpenGL 3.3 context offscreen: %s\n", error.c_str());
        return;
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "looked for before the first frame";
    window->present();
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    window->present();
    window.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

}  // namespace

}  // namespace sky

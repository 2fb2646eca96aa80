#pragma once
#include <memory>
#include <string>

#include "platform/backend/sdl/SdlWindow.h"

namespace sky::test {

/// An invisible window with a software GL context for drawing tests, without multisampling so that
/// edges keep exact colours. Null, with the reason in `why`, where no GL context can be had.
inline std::unique_ptr<SdlWindow> openOffscreenWindow(std::string& why, int width = 1280, int height = 720,
                                                      bool gles = false) {
    WindowOptions w;
    w.offscreen = true;
    w.msaaSamples = 0;
    w.width = width;
    w.height = height;
    w.gles = gles;
    return SdlWindow::open(w, why);
}

}  // namespace sky::test

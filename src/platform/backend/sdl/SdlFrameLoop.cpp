#include "platform/backend/sdl/SdlFrameLoop.h"

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/engine/Engine.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"

namespace sky {

long long runFrameLoop(Engine& engine, SdlWindow& window, long long frames, double fixedDt) {
    Display& display = engine.service<Display>();
    long long ran = 0;
    double last = window.seconds();
    while (frames < 0 || ran < frames) {
        if (!window.pollEvents()) break;
        refreshDisplay(display, window);
        const double now = window.seconds();
        const double realDt = fixedDt > 0 ? fixedDt : now - last;
        last = now;
        engine.frame(realDt);
        ++ran;
        // The last frame of a counted run stays in the back buffer for a screenshot.
        if (frames < 0 || ran < frames) window.present();
    }
    // A counted run ends once its last picture is drawn, not only asked for: what it then reports (the time a
    // start takes to its first frame, say) counts the drawing too.
    if (frames >= 0 && ran > 0) window.finishDrawing();
    return ran;
}

}  // namespace sky

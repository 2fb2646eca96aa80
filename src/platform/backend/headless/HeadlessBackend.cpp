/*
 * Gives the engine's Display its sizes by hand and steps the engine in a plain loop, without
 * waiting between frames.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include "platform/audio/Audio.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/render/Display.h"

namespace sky {

void installHeadless(Engine& engine, int width, int height) {
    Display& d = engine.service<Display>();
    d.hasGl = false;
    d.headless = true;
    d.width = d.windowWidth = width;
    d.height = d.windowHeight = height;
    // Nothing is heard without a window; what would have played is still recorded.
    engine.installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
}

void runHeadless(Engine& engine, long long frames, double dt) {
    for (long long i = 0; i < frames; ++i) {
        engine.frame(dt);
        // Checked after the frame, so the one that asks to quit still runs whole; with no Device,
        // the count alone ends the run.
        if (const Device* device = engine.findService<Device>(); device && device->quitRequested()) break;
    }
}

}  // namespace sky

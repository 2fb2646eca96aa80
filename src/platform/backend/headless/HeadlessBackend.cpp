#include "platform/backend/headless/HeadlessBackend.h"

#include "platform/engine/Engine.h"
#include "platform/render/Display.h"

namespace sky {

void installHeadless(Engine& engine, int width, int height) {
    Display& d = engine.service<Display>();
    d.hasGl = false;
    d.width = d.windowWidth = width;
    d.height = d.windowHeight = height;
}

void runHeadless(Engine& engine, long long frames, double dt) {
    for (long long i = 0; i < frames; ++i) engine.frame(dt);
}

}  // namespace sky

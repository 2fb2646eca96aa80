/*
 * Readies an engine for drawing by filling in its Display from the window, then installing the
 * texture cache and renderer.
 */
#include "platform/render/Graphics.h"

#include "platform/engine/Engine.h"
#include "platform/render/Display.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextureCache.h"
#include "platform/render/Window.h"

namespace sky {

void refreshDisplay(Display& display, const Window& window) {
    const glm::ivec2 px = window.drawableSize();
    const glm::ivec2 pt = window.windowSize();
    // At least 1 pixel, so that width / height never divides by zero.
    display.width = px.x > 0 ? px.x : 1;
    display.height = px.y > 0 ? px.y : 1;
    // Needs display.width already set: falling back to it makes pixelRatio() 1.
    display.windowWidth = pt.x > 0 ? pt.x : display.width;
    display.windowHeight = pt.y > 0 ? pt.y : display.height;
    display.fullscreen = window.fullscreen();
    display.offscreen = window.offscreen();
}

void installGraphics(Engine& engine, const Window& window) {
    Display& d = engine.service<Display>();
    d.hasGl = true;
    refreshDisplay(d, window);
    engine.installService<TextureCache>();
    engine.installService<Renderer>();
}

}  // namespace sky

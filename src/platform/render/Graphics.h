#pragma once

namespace sky {

class Engine;
class Display;
class Window;

/// Sets an engine up to draw into a window whose GL context is current: the Display (with hasGl), the
/// texture cache for Bitmaps and the 3D renderer.
void installGraphics(Engine& engine, const Window& window);
/// Copies the window's present sizes into the display (the backend calls it before every frame).
void refreshDisplay(Display& display, const Window& window);

}  // namespace sky

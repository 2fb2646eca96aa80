#pragma once

namespace sky {

class Engine;
class SdlWindow;

/// Runs the game in the window: reads events, refreshes the display size, runs one engine frame with the
/// real time since the last one (or `fixedDt` when above 0) and shows it. Stops when the player closes the
/// window or after `frames` frames (-1: no limit); a counted run returns once its last frame is drawn (left in the
/// back buffer for a screenshot). Returns the number of frames run.
long long runFrameLoop(Engine& engine, SdlWindow& window, long long frames, double fixedDt);

}  // namespace sky

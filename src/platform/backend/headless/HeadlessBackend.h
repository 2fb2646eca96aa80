#pragma once

namespace sky {

class Engine;

/// Sets an engine up to run with no window and no GL: a Display of the given size with hasGl off, so that
/// camera projections and layouts still have a screen to work with.
void installHeadless(Engine& engine, int width = 1280, int height = 720);
/// Runs `frames` frames of `dt` real seconds each.
void runHeadless(Engine& engine, long long frames, double dt);

}  // namespace sky

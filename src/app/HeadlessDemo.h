#pragma once

namespace sky::app {

/// Loads a small sky of drifting kites with no window, steps it for a few seconds and prints what happens.
int runHeadlessDemo(int seconds = 5);

}  // namespace sky::app

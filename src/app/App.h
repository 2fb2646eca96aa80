#pragma once

namespace sky::app {

/// The game's entry point: parses the command line and runs windowed, offscreen or headless.
int run(int argc, char** argv);

}  // namespace sky::app

#pragma once
#include <cstdint>

namespace sky {

/// The clock of the running game, read by components through `time()`.
struct Time {
    float timeScale = 1;           ///< one global scale: 0 holds the game still, 1.1 runs it faster
    float delta = 0;               ///< this frame's game-time step in seconds (real step × time scale)
    float realDelta = 0;           ///< this frame's real step in seconds, capped at maxRealDelta
    double time = 0;               ///< game time since start, seconds
    double realTime = 0;           ///< real time since start, seconds
    std::uint64_t frameCount = 0;  ///< frames begun so far; the first frame is 1
    float fixedDelta = 0.02f;      ///< one physics step of game time
    int maxPhysicsSteps = 5;       ///< physics steps at most in one frame
    float maxRealDelta = 1.0f / 3.0f;
};

}  // namespace sky

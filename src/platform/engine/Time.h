#pragma once
#include <cstdint>

namespace sky {

/// The clock of the running game, read by components through `time()`.
struct Time {
    float timeScale = 1;  ///< the game's own scale: 0 holds the game still, 1.1 runs it faster
    /// A full-screen ad's pause, kept apart from the game's scale so that neither overwrites the other:
    /// 0 while an ad covers the game, else 1. Game time moves by real time × timeScale × pauseFactor.
    float pauseFactor = 1;
    float delta = 0;               ///< this frame's game-time step in seconds (real step × time scale)
    float realDelta = 0;           ///< this frame's real step in seconds, capped at maxRealDelta
    double time = 0;               ///< game time since start, seconds
    double realTime = 0;           ///< real time since start, seconds
    std::uint64_t frameCount = 0;  ///< frames begun so far; the first frame is 1
    float fixedDelta = 0.02f;      ///< one physics step of game time
    int maxPhysicsSteps = 5;       ///< physics steps at most in one frame
    float maxRealDelta = 1.0f / 3.0f;

    /// The scale game time really moves at this frame.
    float effectiveScale() const { return timeScale * pauseFactor; }
};

}  // namespace sky

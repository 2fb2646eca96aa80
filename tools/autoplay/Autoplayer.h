#pragma once
#include <glm/vec3.hpp>
#include <string>

namespace sky {

class Engine;
class KiteAiScript;

/// Plays a level of "GamePlay" the way a player does: through the stick axes and the E and Q keys of the
/// input layer, never by touching the fight's own state. Free, it steers the kite until its string runs
/// through the nearest rival that can be caught, letting out or pulling in to sit a few metres beyond it;
/// caught, it rests the stick and, after a human's reaction time, holds let-out until the rival is cut.
/// A passive player flies the same way with pull-in only and never lets out, so it never fights.
class Autoplayer {
public:
    struct Options {
        bool letsOut = true;            ///< false: never holds E (neither to let out nor to fight)
        float reactionSeconds = 0.3f;   ///< game time from being caught to holding E
        float aheadMetres = 6;          ///< how far beyond the rival's body the kite sits along z
        float depthSlackMetres = 1.5f;  ///< no let-out or pull-in while the kite is this near its depth
    };

    explicit Autoplayer(Engine& engine) : Autoplayer(engine, Options{}) {}
    Autoplayer(Engine& engine, Options options) : engine_(engine), options_(options) {}

    /// Sets the stick and keys for the coming frame from what the scene shows now. Call before each frame.
    void act();
    /// Lets go of the stick and both keys.
    void release();

private:
    /// Where the kite must be for its string to run through the rival's body, `ahead` metres beyond it.
    bool catchPoint(const KiteAiScript& rival, glm::vec3& at) const;

    Engine& engine_;
    Options options_;
    double caughtSince_ = -1;  ///< game time the current entanglement began; -1 while free
};

/// What became of one level played from its start.
struct LevelRun {
    bool won = false;
    bool lost = false;
    double seconds = 0;   ///< game time from the start of play to the win (the last rival gone) or the cut
    float lifeLeft = 0;   ///< the player's life at the end
    int rivals = 0;       ///< rivals shown when play began
    std::string problem;  ///< set when the level could not be set up
};

/// Opens "GamePlay" at `level` (saved as "Level"), gets through the briefing as a player would, and lets
/// the autoplayer play it at a fixed frame time of `dt` seconds for at most `limitSeconds` of game time.
/// `afterFrame`, when given, is called after every frame (a tool takes its pictures there); returning
/// false stops the run.
LevelRun playLevel(Engine& engine, int level, Autoplayer::Options options, double limitSeconds, double dt,
                   bool (*afterFrame)(Engine&, void*) = nullptr, void* context = nullptr);

}  // namespace sky

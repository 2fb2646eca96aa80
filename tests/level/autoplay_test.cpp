#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "autoplay/Autoplayer.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Log.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// Game time within which the autoplayer wins any level, and within which a player who never lets out
/// has lost it, seconds.
constexpr double kWinWithinSeconds = 150;
constexpr double kPassiveLosesWithinSeconds = 60;
/// The levels are played at 30 frames a second: the fight reads the same at any rate.
constexpr double kDt = 1.0 / 30;

class AutoplayTest : public test::QuietSceneTest {
protected:
    LevelRun play(int level, bool letsOut, double limit) {
        engine_ = std::make_unique<Engine>(1234);
        installSilentAudio();
        Autoplayer::Options options;
        options.letsOut = letsOut;
        return playLevel(engine(), level, options, limit, kDt);
    }
};

// Every level can be won by a player who takes the nearest rival first and lets out when caught; a player
// who never lets out loses every one. Every level costs even a quick player some life, and each band of five
// levels costs more than the one before: the difficulty rises over the thirty levels.
TEST_F(AutoplayTest, EveryLevelIsWonByLettingOutAndLostWithout) {
    constexpr int kBand = 5;
    double bandLife[30 / kBand] = {};
    std::printf("level  rivals  seconds to win  life left  seconds to lose without letting out\n");
    for (int level = 1; level <= 30; ++level) {
        const LevelRun won = play(level, true, kWinWithinSeconds);
        ASSERT_TRUE(won.problem.empty()) << "level " << level << ": " << won.problem;
        EXPECT_TRUE(won.won) << "level " << level << " not won within " << kWinWithinSeconds << " s; life left "
                             << won.lifeLeft;
        EXPECT_LT(won.lifeLeft, 100) << "level " << level << " costs no life at all";
        bandLife[(level - 1) / kBand] += won.lifeLeft / kBand;
        const LevelRun lost = play(level, false, kPassiveLosesWithinSeconds);
        EXPECT_TRUE(lost.lost) << "level " << level << " not lost without letting out";
        EXPECT_FALSE(lost.won) << "level " << level;
        std::printf("%5d  %6d  %14.1f  %9.1f  %8.1f\n", level, won.rivals, won.seconds, won.lifeLeft, lost.seconds);
    }
    for (int band = 1; band < 30 / kBand; ++band)
        EXPECT_LT(bandLife[band], bandLife[band - 1])
            << "levels " << band * kBand + 1 << "-" << (band + 1) * kBand << " leave as much life as the five before";
}

}  // namespace
}  // namespace sky

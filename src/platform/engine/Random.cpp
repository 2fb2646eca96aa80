/*
 * Draws numbers from one seeded engine, so a repeated run needs the same calls in the same order;
 * an empty range returns lo without using up a draw.
 */
#include "platform/engine/Random.h"

#include <cmath>

namespace sky {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(engine_);
}

float Random::range(float lo, float hi) {
    // Written as a negation so that a NaN bound returns lo too.
    if (!(hi > lo)) return lo;
    // Draw on a grid that includes both ends exactly.
    constexpr std::uint64_t kSteps = 1u << 24;
    std::uniform_int_distribution<std::uint64_t> d(0, kSteps);
    const double t = static_cast<double>(d(engine_)) / static_cast<double>(kSteps);
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * t);
}

}  // namespace sky

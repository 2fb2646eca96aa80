#pragma once
#include <cstdint>
#include <random>

namespace sky {

/// The one source of random numbers. Seedable so that tests and scripted play repeat exactly.
class Random {
public:
    explicit Random(std::uint64_t seed = 12345) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }

    /// A whole number in [lo, hi): the upper bound is never drawn. Returns lo when hi <= lo.
    int range(int lo, int hi);
    /// A number in [lo, hi], both ends included.
    float range(float lo, float hi);
    /// A number in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
};

}  // namespace sky

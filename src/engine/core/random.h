// The world's seeded random generator. A fixed seed gives a fixed game on every machine:
// the draws are our own arithmetic on a 64-bit generator, not the standard library's
// implementation-defined distributions. A player's launch takes its seed from the system.
#pragma once

#include <cstdint>

namespace vx {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    // A whole number in [min, max); returns min when the range is empty.
    int range(int min, int maxExclusive);
    // A real number in [min, max], both bounds included.
    float range(float min, float maxInclusive);
    std::uint64_t next();
    // The whole of the generator: reseed(state()) goes on with the same draws.
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_ = 0;
};

// A seed from the system's entropy: each launch plays a run of its own.
std::uint64_t entropySeed();

}  // namespace vx

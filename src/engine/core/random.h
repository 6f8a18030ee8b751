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
    // A real number in [min, max], both bounds included. Inline with next(): particles draw
    // several for each one they emit.
    float range(float min, float maxInclusive) {
        // 24 random bits over 2^24 - 1 steps, so both ends can be drawn.
        const auto bits = static_cast<std::uint32_t>(next() >> 40);
        double unit = static_cast<double>(bits) / static_cast<double>((1u << 24) - 1);
        return static_cast<float>(min + (maxInclusive - min) * unit);
    }
    // splitmix64: small, fast and identical everywhere.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The whole of the generator: reseed(state()) goes on with the same draws.
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_ = 0;
};

// A seed from the system's entropy: each launch plays a run of its own.
std::uint64_t entropySeed();

}  // namespace vx

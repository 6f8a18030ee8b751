#include "engine/core/random.h"

#include <random>

namespace vx {

void Random::reseed(std::uint64_t seed) { state_ = seed; }

// splitmix64: small, fast and identical everywhere.
std::uint64_t Random::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(next() % span));
}

float Random::range(float min, float maxInclusive) {
    // 24 random bits over 2^24 - 1 steps, so both ends can be drawn.
    double unit = static_cast<double>(next() >> 40) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(min + (maxInclusive - min) * unit);
}

std::uint64_t entropySeed() {
    std::random_device device;
    return (std::uint64_t(device()) << 32) | device();
}

}  // namespace vx

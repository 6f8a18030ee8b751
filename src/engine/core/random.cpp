#include "engine/core/random.h"

#include <random>

namespace vx {

void Random::reseed(std::uint64_t seed) { state_ = seed; }

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(next() % span));
}

std::uint64_t entropySeed() {
    std::random_device device;
    return (std::uint64_t(device()) << 32) | device();
}

}  // namespace vx

// Whether two values of plain numbers hold the very same bits (signed zeros and NaNs told apart):
// what a value kept from earlier inputs is checked with, so that it is exactly what working it
// out again would give.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace vx {

// Compared as words, not with memcmp, which WebAssembly's C library runs byte by byte.
template <class T>
bool sameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
    std::array<std::uint32_t, sizeof(T) / sizeof(std::uint32_t)> x, y;
    std::memcpy(x.data(), &a, sizeof(T));
    std::memcpy(y.data(), &b, sizeof(T));
    return x == y;
}

}  // namespace vx

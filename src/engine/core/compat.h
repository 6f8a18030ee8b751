// The few standard library pieces that not every library we build with has under the standard
// name. libc++ 13 (the WebAssembly toolchain's) keeps coroutines in std::experimental and has no
// std::bit_cast; the rest of the engine names them through vx:: and compiles the same everywhere.
#pragma once

#include <cstring>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
namespace vx {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace vx
#else
#include <experimental/coroutine>
namespace vx {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace vx
#endif

namespace vx {

// std::bit_cast: the bits of one value read as another type of the same size.
template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> && std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace vx

// The few standard library pieces that not every library we build with has under the standard
// name. libc++ 13 (the WebAssembly toolchain's) keeps coroutines in std::experimental; the rest
// of the engine names them through vx:: and compiles the same everywhere.
#pragma once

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

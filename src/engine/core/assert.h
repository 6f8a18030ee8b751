// The one error policy for misuse of the engine by the game's own code (a service the backend
// did not provide, a call it was never meant to get): VX_ASSERT stops a debug or sanitizer build
// at the fault, and in release logs it with file and line and lets the caller take its safe way
// out. Bad outside data (files, answers, preferences) is not misuse and keeps its own messages.
#pragma once

#include <string_view>

namespace vx::detail {

// Logs "file:line: message (condition)" as an error; aborts unless NDEBUG.
void assertFailed(std::string_view condition, std::string_view message, const char* file, int line);

}  // namespace vx::detail

// True when the condition holds, so a release build can write `if (!VX_ASSERT(...)) return ...;`.
#define VX_ASSERT(condition, message) \
    (static_cast<bool>(condition) ? true : (::vx::detail::assertFailed(#condition, (message), __FILE__, __LINE__), false))

// Logging. Everything logs through spdlog's default logger; this module installs it with a
// sink that records every line (whatever the output level) so the console and tests can read
// back what was written, and a switch for the debug output that the game turns off at start.
// A line longer than a few KiB is cut, with a note of how much was cut, before any output sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace vx::log {

constexpr std::size_t kMaxLineBytes = 4096;
// The line as every output gets it: at most kMaxLineBytes of its text, then the note.
std::string cutLine(std::string_view line);

// Installs the default logger once: terminal output plus the recorder. Safe to call again.
void init();
// The lines recorded since the previous call, oldest first ("[level] text").
std::vector<std::string> takeRecorded();
// Debug lines still reach the recorder; this only controls what the terminal shows.
void setDebugOutput(bool on);
// Keeps the terminal quiet (tests and the console print their own output).
void setTerminalLevel(spdlog::level::level_enum level);

}  // namespace vx::log

// The programs' command lines: CLI11's parse with the usual exit statuses. --help and --version
// print and end with 0; a usage error prints its message and a pointer to --help and ends with 2.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include <CLI/CLI.hpp>

namespace vx::app {

// The status to end the program with, or none to go on.
inline std::optional<int> parseCommandLine(CLI::App& cli, int argc, char** argv) {
    try {
        cli.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
}

// A usage error found after the parse, reported as CLI11 reports its own.
inline int usageError(std::string_view message) {
    std::fprintf(stderr, "%.*s\nRun with --help for more information.\n", int(message.size()), message.data());
    return 2;
}

}  // namespace vx::app

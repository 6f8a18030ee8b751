// Files of the app's data folder read and written whole: a small file read at once, and a file
// written beside its place and renamed into it, so a crash at any moment leaves the old file or
// the new one, never a part of either.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The bytes of a regular file of at most cap bytes; nothing for a link, a folder, a larger
// file or an error.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t cap);

// Writes to a new file beside the target, flushes it to the disk and renames it into place:
// rename replaces whatever stands at the name (a planted link included) without following it.
// False, with the reason in error, when it could not.
bool writeAtomically(const std::filesystem::path& target, std::string_view bytes, std::string& error);

}  // namespace vx

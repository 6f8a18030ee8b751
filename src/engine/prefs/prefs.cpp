/*
 * Turns a stored number or text into an int, or nothing when it does not fit; text is parsed to 64
 * bits first, then range-checked as an integer.
 */
#include <charconv>
#include <climits>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/prefs/prefs.h"

namespace vx {

std::optional<int> storedInt(std::string_view key, std::int64_t value) {
    if (value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
    spdlog::error("Preferences: \"{}\" holds {}, outside the range of a whole number; the default is used", key, value);
    return std::nullopt;
}

std::optional<int> storedInt(std::string_view key, double value) {
    // Casting a double outside int's range is undefined, so the range is tested first; NaN fails
    // it too.
    if (value >= INT_MIN && value <= INT_MAX && value == std::trunc(value)) return static_cast<int>(value);
    spdlog::error("Preferences: \"{}\" holds {}, which is not a whole number in range; the default is used", key, value);
    return std::nullopt;
}

std::optional<int> storedInt(std::string_view key, std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing "12abc" stops early, but an overflowing number is consumed whole and goes on to the
    // error below. Empty text also ends at its end, hence its own test.
    if (end != text.data() + text.size() || text.empty()) return std::nullopt;  // not a number's text
    if (error == std::errc()) return storedInt(key, value);
    spdlog::error("Preferences: \"{}\" holds the text {}, outside the range of a whole number; the default is used",
                  key, text);
    return std::nullopt;
}

}  // namespace vx

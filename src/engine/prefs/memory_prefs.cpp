/*
 * Keeps preferences in an ordered map that lives only as long as the object, converting stored
 * text to an integer when one is asked for.
 */
#include "engine/prefs/prefs.h"

namespace vx {

bool MemoryPrefs::has(std::string_view key) { return values_.find(key) != values_.end(); }

int MemoryPrefs::getInt(std::string_view key, int def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    // The variant has just two alternatives, so a non-integer is text here: "500" reads as 500,
    // while "abc" gives def.
    return storedInt(key, std::get<std::string>(it->second)).value_or(def);
}

std::string MemoryPrefs::getString(std::string_view key, std::string def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : def;
}

void MemoryPrefs::setInt(std::string_view key, int value) { values_.insert_or_assign(std::string(key), value); }

void MemoryPrefs::setString(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryPrefs::remove(std::string_view key) {
    // Erasing through the iterator lets the string_view lookup serve without building a
    // std::string.
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

std::vector<std::pair<std::string, PrefValue>> MemoryPrefs::all() { return {values_.begin(), values_.end()}; }

}  // namespace vx

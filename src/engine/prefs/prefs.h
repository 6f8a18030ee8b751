// The key-value preference store: integers and strings under string keys, kept between launches.
// Main thread only; every call completes before it returns (a write is committed by then),
// so a process killed at any moment keeps every value whose write had returned.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/scene.h"

namespace vx {

using PrefValue = std::variant<int, std::string>;

// A key holds one value of one type: writing an integer over a string key replaces it.
// Reading a key of the other type gives the default, as a missing key does.
// What became of the saved data when the store opened, for the game to tell the player.
struct StoreHealth {
    bool saving = true;             // false: nothing written this launch will be kept
    std::filesystem::path keptCopy;  // unreadable saved data was moved here; empty when none was
};

class Prefs : public Service {
public:
    virtual StoreHealth health() const { return {}; }
    virtual bool has(std::string_view key) = 0;
    virtual int getInt(std::string_view key, int def = 0) = 0;
    virtual std::string getString(std::string_view key, std::string def = "") = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setString(std::string_view key, std::string value) = 0;
    virtual void remove(std::string_view key) = 0;
    // Every key with its value, sorted by key (byte order).
    virtual std::vector<std::pair<std::string, PrefValue>> all() = 0;
};

// Lives and dies with the process: tests and the console without a file.
class MemoryPrefs final : public Prefs {
public:
    bool has(std::string_view key) override;
    int getInt(std::string_view key, int def = 0) override;
    std::string getString(std::string_view key, std::string def = "") override;
    void setInt(std::string_view key, int value) override;
    void setString(std::string_view key, std::string value) override;
    void remove(std::string_view key) override;
    std::vector<std::pair<std::string, PrefValue>> all() override;

private:
    std::map<std::string, PrefValue, std::less<>> values_;
};

// The game's store: one SQLite file in WAL mode, each write its own committed transaction.
// A file that is not a readable store (garbage, truncated, another schema) is renamed to
// "<name>.corrupt-<timestamp>" with an error log line and a fresh store starts in its place.
// When the file cannot be used at all (no permission, locked), the values live in memory for
// this run, again with an error line: the game keeps running either way.
class SqlitePrefs final : public Prefs {
public:
    explicit SqlitePrefs(std::filesystem::path path);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    bool has(std::string_view key) override;
    int getInt(std::string_view key, int def = 0) override;
    std::string getString(std::string_view key, std::string def = "") override;
    void setInt(std::string_view key, int value) override;
    void setString(std::string_view key, std::string value) override;
    void remove(std::string_view key) override;
    std::vector<std::pair<std::string, PrefValue>> all() override;

    StoreHealth health() const override { return {persistent_, movedAside_}; }
    const std::filesystem::path& path() const { return path_; }
    // Where a corrupt file was moved at open; empty when none was.
    const std::filesystem::path& movedAside() const { return movedAside_; }
    // False when the file could not be used and the values only live in memory.
    bool persistent() const { return persistent_; }

private:
    struct Db;
    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    bool persistent_ = false;
    std::unique_ptr<Db> db_;
};

}  // namespace vx

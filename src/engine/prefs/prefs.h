// The key-value preference store: integers and strings under string keys, kept between launches,
// and the lock that keeps one copy of the game on a store's folder. Main thread only; every call
// completes before it returns (a write is committed by then, a batch's writes at its end), so a
// process killed at any moment keeps every value whose write had returned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/scene.h"

struct sqlite3_stmt;

namespace vx {

using PrefValue = std::variant<int, std::string>;

// What became of the saved data when the store opened, for the game to tell the player.
struct StoreHealth {
    bool saving = true;             // false: nothing written this launch will be kept
    std::filesystem::path keptCopy;  // unreadable saved data was moved here; empty when none was
};

// A key holds one value of one type: writing an integer over a string key replaces it.
// getInt reads a whole number in any form a store may hold it: an integer, a real that is
// exactly one (500.0), or its decimal text ("500"). A number outside the int range is refused
// with an error line and the default is used, never a truncation; any other value gives the
// default, as a missing key does. getString reads text only.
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
    // Runs the writes of one player action (gems down and a skin unlocked, a claim marked and
    // paid) so that they are kept together: a process killed at any moment keeps all of them or
    // none. Reads inside see the batch's own writes; a batch begun inside a batch is part of it.
    virtual void batch(const std::function<void()>& writes) = 0;
};

// The int that a stored number or text stands for, by the rule above; key names it in the log.
std::optional<int> storedInt(std::string_view key, std::int64_t value);
std::optional<int> storedInt(std::string_view key, double value);
std::optional<int> storedInt(std::string_view key, std::string_view text);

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
    // Nothing in memory outlives the process, so there is nothing to keep together.
    void batch(const std::function<void()>& writes) override { writes(); }

private:
    std::map<std::string, PrefValue, std::less<>> values_;
};

// The game's store: one SQLite file in WAL mode, each write its own committed transaction and
// each batch one transaction.
// A file that is not a readable store (garbage, truncated, another schema) is renamed to
// "<name>.corrupt-<timestamp>" with an error log line and a fresh store starts in its place.
// A file that can be read but not written (read-only, locked by another process for longer
// than a tenth of a second, a table without its key, a full disk at a write) is copied into
// memory, at the open or at the first write that fails, and this launch goes on there, with
// one error line: the values it held are kept, and nothing is written to it any more (a batch
// that the file refuses goes to memory whole). When the file cannot even be read, the store
// starts empty in memory, again with an error line.
class SqlitePrefs final : public Prefs {
public:
    // saving false: the file is only read, into memory, and nothing is ever written to it (a
    // second copy of the game that plays without saving).
    explicit SqlitePrefs(std::filesystem::path path, bool saving = true);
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
    void batch(const std::function<void()>& writes) override;

    // Called right after each write reaches the file (inside a batch, before its commit): the
    // console's crash test stops the process there.
    void afterEachWrite(std::function<void()> hook) { afterWrite_ = std::move(hook); }

    StoreHealth health() const override { return {persistent_, movedAside_}; }
    const std::filesystem::path& path() const { return path_; }
    // Where a corrupt file was moved at open; empty when none was.
    const std::filesystem::path& movedAside() const { return movedAside_; }
    // False when the file could not be written and the values only live in memory.
    bool persistent() const { return persistent_; }

private:
    struct Db;
    // A write: a value, or none to remove the key.
    using Write = std::pair<std::string, std::optional<PrefValue>>;
    void keepInMemory(std::string why);
    bool copyIntoMemory();
    // Writes on the current database, moving to memory when the file refuses it.
    void write(std::string_view key, std::optional<PrefValue> value);
    // Goes on in memory with the writes the file did not take (the open batch's, rolled back).
    void moveToMemory(std::string why, const std::vector<Write>& untaken);
    void endBatch(bool commit);
    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    bool persistent_ = false;
    std::unique_ptr<Db> db_;
    bool inBatch_ = false;
    bool inTransaction_ = false;      // the open batch's transaction on the file
    std::vector<Write> batchWrites_;  // the open batch's, to be done again in memory if it fails
    std::function<void()> afterWrite_;
};

// An exclusive lock on "velorix.lock" in a data folder (made when missing), held while this
// lives, so that a second copy of the game on the folder sees that the first runs: two copies
// writing one store lose each other's gem counts (each reads the balance, adds, writes back over
// the other's). The system drops the lock with the process, however it ends.
class DataFolderLock {
public:
    explicit DataFolderLock(const std::filesystem::path& dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    // True when another copy of the game holds the folder.
    bool heldElsewhere() const { return heldElsewhere_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

}  // namespace vx

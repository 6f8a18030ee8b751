#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <system_error>

#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace vx {
namespace {

// WAL keeps a write cheap on a disk. In a browser tab the file lives in memory and is copied
// whole to the browser's storage, where SQLite's shared-memory index of the WAL cannot follow it,
// so there the store writes in place behind a rollback journal: the file is whole after each commit.
#ifdef __EMSCRIPTEN__
constexpr std::string_view kJournalMode = "delete";
#else
constexpr std::string_view kJournalMode = "wal";
#endif

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

// Why a file could not be opened as a store: not one at all (moved aside), or not usable now.
enum class OpenFailure { None, NotAStore, Unavailable };

OpenFailure classify(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT
               ? OpenFailure::NotAStore
               : OpenFailure::Unavailable;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
    // Ready for a new use: previous results and bindings cleared.
    sqlite3_stmt* fresh() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }
};

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

std::string utcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// A value as the file holds it: another program (or an older game) may have stored a number
// as a real or a text, or one too large for an int.
using Stored = std::variant<std::int64_t, double, std::string>;

std::optional<Stored> columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, column);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: return columnText(stmt, column);
    default: return std::nullopt;
    }
}

// The URI of a file for ATTACH, with a query such as "mode=ro": bytes that could end the path
// or start the query are escaped, as is every byte outside the plain ones.
std::string fileUri(const std::filesystem::path& path, std::string_view query) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("-._~/", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?" + std::string(query);
}

// Codes of a file that refuses to be written now, though it may still be read.
bool refusesWrites(int code) {
    switch (code & 0xff) {
    case SQLITE_READONLY: case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_FULL:
    case SQLITE_IOERR: case SQLITE_CANTOPEN: case SQLITE_PERM: return true;
    default: return false;
    }
}

}  // namespace

struct SqlitePrefs::Db {
    sqlite3* handle = nullptr;
    Statement get, set, erase, list;
    std::string error;  // the last failure, for the log line

    // close_v2 waits for the statements, which are finalised after this body.
    ~Db() { sqlite3_close_v2(handle); }

    OpenFailure fail(int code) {
        error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
        return classify(code);
    }

    // Runs a statement that yields at most text rows; the first column of each goes to rows.
    int query(const char* sql, std::vector<std::string>* rows = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                if (rows) rows->push_back(columnText(stmt, 0));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    OpenFailure open(const std::string& path, bool inMemory) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (inMemory ? SQLITE_OPEN_URI : 0);
        int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        // Short: a lock held longer (another program, a stuck process) sends the store to memory
        // rather than stalling the start or a frame.
        sqlite3_busy_timeout(handle, 100);
        if (!inMemory) {
            // Looked at before anything is written, so a file moved aside stays as it was found.
            std::vector<std::string> check;
            if ((rc = query("PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
            if (check.empty() || check[0] != "ok") {
                error = "integrity check failed: " + (check.empty() ? std::string("no answer") : check[0]);
                return OpenFailure::NotAStore;
            }
            if (OpenFailure schema = checkSchema(); schema != OpenFailure::None) return schema;
            std::vector<std::string> mode;
            std::string journal = "PRAGMA journal_mode=" + std::string(kJournalMode);
            if ((rc = query(journal.c_str(), &mode)) != SQLITE_OK) return fail(rc);
            if (mode.empty() || mode[0] != kJournalMode) {
                error = "the journal cannot be switched to " + std::string(kJournalMode);
                return OpenFailure::Unavailable;
            }
            // NORMAL: a commit is in the journal when the call returns, so a killed process loses
            // nothing; only a power cut may lose the latest writes (never the file). FULL would add
            // a disk sync to every write, a hitch on the main thread each time a gem is counted.
            if ((rc = query("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
        }
        if ((rc = query(kCreateTable)) != SQLITE_OK) return fail(rc);
        return prepareAll();
    }

    // A store holds the one table of key and value, or nothing yet.
    OpenFailure checkSchema() {
        std::vector<std::string> objects, columns;
        int rc = query("SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'", &objects);
        if (rc == SQLITE_OK) rc = query("SELECT name FROM pragma_table_info('prefs')", &columns);
        if (rc != SQLITE_OK) return fail(rc);
        if (objects.empty()) return OpenFailure::None;
        if (objects == std::vector<std::string>{"prefs"} && columns == std::vector<std::string>{"key", "value"})
            return OpenFailure::None;
        error = "unexpected tables or columns";
        return OpenFailure::NotAStore;
    }

    OpenFailure prepareAll() {
        const std::pair<Statement*, const char*> statements[] = {
            {&get, "SELECT value FROM prefs WHERE key = ?1"},
            {&set, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
            {&erase, "DELETE FROM prefs WHERE key = ?1"},
            {&list, "SELECT key, value FROM prefs ORDER BY key"},
        };
        for (auto [statement, sql] : statements)
            if (int rc = sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement->stmt, nullptr);
                rc != SQLITE_OK)
                return fail(rc);
        return OpenFailure::None;
    }

    // Copies every row of the file into this (in-memory) store; false when it cannot be read.
    // Read-only first; then as an unchanging file, which takes no lock at all, for a file that
    // another process keeps locked.
    bool copyFrom(const std::filesystem::path& path) {
        for (const char* mode : {"mode=ro", "immutable=1"}) {
            sqlite3_stmt* attach = nullptr;
            sqlite3_prepare_v2(handle, "ATTACH DATABASE ?1 AS disk", -1, &attach, nullptr);
            bindText(attach, 1, fileUri(path, mode));
            int rc = sqlite3_step(attach);
            sqlite3_finalize(attach);
            if (rc != SQLITE_DONE) continue;
            rc = query("INSERT OR REPLACE INTO main.prefs(key, value) SELECT key, value FROM disk.prefs "
                       "WHERE key IS NOT NULL AND value IS NOT NULL");
            if (rc != SQLITE_OK) error = sqlite3_errmsg(handle);
            query("DETACH DATABASE disk");
            if (rc == SQLITE_OK) return true;
        }
        return false;
    }

    // The value under key; none when there is none or it is neither a number nor a text.
    std::optional<Stored> read(std::string_view key) {
        sqlite3_stmt* stmt = get.fresh();
        bindText(stmt, 1, key);
        std::optional<Stored> value;
        if (int rc = sqlite3_step(stmt); rc == SQLITE_ROW)
            value = columnValue(stmt, 0);
        else if (rc != SQLITE_DONE)
            spdlog::error("Preferences: reading \"{}\" failed: {}", key, sqlite3_errmsg(handle));
        sqlite3_reset(stmt);  // ends the read transaction
        return value;
    }

    // Stores value under key, or removes the key when there is none; SQLite's result code.
    int put(std::string_view key, const std::optional<PrefValue>& value) {
        sqlite3_stmt* stmt = value ? set.fresh() : erase.fresh();
        bindText(stmt, 1, key);
        if (const int* number = value ? std::get_if<int>(&*value) : nullptr)
            sqlite3_bind_int(stmt, 2, *number);
        else if (value)
            bindText(stmt, 2, std::get<std::string>(*value));
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc;
    }
};

namespace {

// Moves the file and its journal out of the way; the name keeps them together for inspection.
std::filesystem::path moveAside(const std::filesystem::path& path) {
    std::filesystem::path aside = withSuffix(path, ".corrupt-" + utcStamp());
    for (int n = 2; std::filesystem::exists(aside); ++n)
        aside = withSuffix(path, ".corrupt-" + utcStamp() + "-" + std::to_string(n));
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) return {};
    std::filesystem::rename(withSuffix(path, "-wal"), withSuffix(aside, "-wal"), ec);
    std::filesystem::remove(withSuffix(path, "-shm"), ec);
    return aside;
}

}  // namespace

SqlitePrefs::SqlitePrefs(std::filesystem::path path, bool saving) : path_(std::move(path)) {
    if (!saving) {
        bool read = copyIntoMemory();
        spdlog::info("Preferences: {} {}; nothing is saved this run", path_.string(),
                     read ? "is only read" : "cannot be read");
        return;
    }
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);

    db_ = std::make_unique<Db>();
    OpenFailure failure = db_->open(path_.string(), false);
    if (failure == OpenFailure::NotAStore) {
        std::string why = db_->error;
        db_ = std::make_unique<Db>();
        movedAside_ = moveAside(path_);
        if (movedAside_.empty()) {
            spdlog::error("Preferences: {} is not a readable store ({}) and cannot be moved aside",
                          path_.string(), why);
        } else {
            spdlog::error("Preferences: {} is not a readable store ({}); moved it to {} and started a fresh one",
                          path_.string(), why, movedAside_.string());
            failure = db_->open(path_.string(), false);
        }
    }
    persistent_ = failure == OpenFailure::None;
    if (!persistent_) keepInMemory(db_->error);
}

SqlitePrefs::~SqlitePrefs() = default;

// The file's values in a store in memory, which this run goes on with; false when the file
// could not be read and the store starts empty.
bool SqlitePrefs::copyIntoMemory() {
    persistent_ = false;
    db_.reset();  // its locks, if any, go with it
    db_ = std::make_unique<Db>();
    db_->open(":memory:", true);
    return db_->copyFrom(path_);
}

void SqlitePrefs::keepInMemory(std::string why) {
    if (copyIntoMemory())
        spdlog::error("Preferences: {} can be read but not written ({}); this run keeps its preferences in memory only",
                      path_.string(), why);
    else
        spdlog::error("Preferences: cannot use {} ({}); this run keeps its preferences in memory only",
                      path_.string(), why);
}

void SqlitePrefs::write(std::string_view key, std::optional<PrefValue> value) {
    if (inBatch_) batchWrites_.emplace_back(key, value);
    int rc = db_->put(key, value);
    if (rc == SQLITE_DONE) {
        if (persistent_ && afterWrite_) afterWrite_();
        return;
    }
    if (persistent_ && refusesWrites(rc)) {
        std::string why = std::string("writing \"") + std::string(key) + "\": " + sqlite3_errstr(rc);
        if (inBatch_) return moveToMemory(why, batchWrites_);
        return moveToMemory(why, {{std::string(key), std::move(value)}});
    }
    spdlog::error("Preferences: writing \"{}\" failed: {}", key, sqlite3_errmsg(db_->handle));
}

void SqlitePrefs::moveToMemory(std::string why, const std::vector<Write>& untaken) {
    if (inTransaction_) db_->query("ROLLBACK");
    inTransaction_ = false;
    keepInMemory(std::move(why));
    for (const auto& [key, value] : untaken)
        if (db_->put(key, value) != SQLITE_DONE)
            spdlog::error("Preferences: writing \"{}\" failed: {}", key, sqlite3_errmsg(db_->handle));
}

void SqlitePrefs::batch(const std::function<void()>& writes) {
    if (inBatch_) return writes();  // part of the open batch, which ends it
    inBatch_ = true;
    // In memory nothing outlives the process, so only the file's writes need a transaction.
    inTransaction_ = persistent_ && db_->query("BEGIN") == SQLITE_OK;
    try {
        writes();
    } catch (...) {
        endBatch(false);
        throw;
    }
    endBatch(true);
}

void SqlitePrefs::endBatch(bool commit) {
    inBatch_ = false;
    std::vector<Write> writes = std::exchange(batchWrites_, {});
    if (!inTransaction_) return;
    inTransaction_ = false;
    int rc = db_->query(commit ? "COMMIT" : "ROLLBACK");
    if (rc == SQLITE_OK) return;
    if (!sqlite3_get_autocommit(db_->handle)) db_->query("ROLLBACK");  // a failed commit can leave it open
    if (!commit) return;
    if (refusesWrites(rc)) return moveToMemory(std::string("committing: ") + sqlite3_errstr(rc), writes);
    spdlog::error("Preferences: committing {} writes failed: {}", writes.size(), sqlite3_errmsg(db_->handle));
}

bool SqlitePrefs::has(std::string_view key) { return db_->read(key).has_value(); }

int SqlitePrefs::getInt(std::string_view key, int def) {
    std::optional<Stored> value = db_->read(key);
    if (!value) return def;
    return std::visit([&](const auto& v) { return storedInt(key, v); }, *value).value_or(def);
}

std::string SqlitePrefs::getString(std::string_view key, std::string def) {
    std::optional<Stored> value = db_->read(key);
    std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? std::move(*text) : def;
}

void SqlitePrefs::setInt(std::string_view key, int value) { write(key, value); }

void SqlitePrefs::setString(std::string_view key, std::string value) { write(key, std::move(value)); }

void SqlitePrefs::remove(std::string_view key) { write(key, std::nullopt); }

std::vector<std::pair<std::string, PrefValue>> SqlitePrefs::all() {
    std::vector<std::pair<std::string, PrefValue>> result;
    sqlite3_stmt* stmt = db_->list.fresh();
    // Integers that fit as numbers; anything else as the text of what the file holds (500.0,
    // 4294968530), so a dump shows it as it is.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::optional<Stored> value = columnValue(stmt, 1);
        if (!value) continue;
        const std::int64_t* number = std::get_if<std::int64_t>(&*value);
        if (number && *number >= INT_MIN && *number <= INT_MAX)
            result.emplace_back(columnText(stmt, 0), static_cast<int>(*number));
        else
            result.emplace_back(columnText(stmt, 0), columnText(stmt, 1));
    }
    sqlite3_reset(stmt);
    return result;
}

}  // namespace vx

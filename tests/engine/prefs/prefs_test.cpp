// The preference store: the rules both stores share, and what the SQLite file must survive
// (reopening, a killed writer, a damaged file, hostile text).
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A scratch folder of this test's own, empty at the start.
fs::path scratch() {
    const char* root = std::getenv("VX_TEST_TMP");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised suites have names such as "Prefs/EveryStore", whose slash would otherwise
    // start another folder level.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) / "prefs" / name;
    // Clears what an earlier run left. A second call in the same test empties the same folder
    // again, so files from the first call must no longer be needed.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    // The stream is a temporary, so the file is closed and complete when the function returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first column of the first row of a statement run on the file by a connection of its own.
std::string ask(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // Opened without the create flag: a missing file is not made, and the result stays "no
    // answer".
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string result = "no answer";
    sqlite3_exec(db, sql, [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] ? values[0] : "";
        return 0;
    }, &result, nullptr);
    sqlite3_close(db);
    return result;
}

// Searching empties the log, whether or not the text is found. A second call sees only lines
// written since, so one message can be checked once.
bool loggedContaining(std::string_view text) {
    for (const std::string& line : log::takeRecorded())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// ---- rules of every store ----

struct StoreCase {
    const char* name;
    // Makes the store under test, inside the given folder if it keeps a file at all.
    std::function<std::unique_ptr<Prefs>(const fs::path& dir)> open;
};
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class EveryStore : public ::testing::TestWithParam<StoreCase> {
protected:
    // Runs before each test body, so every rule is checked on a store that starts empty.
    void SetUp() override { store = GetParam().open(scratch()); }
    std::unique_ptr<Prefs> store;
};

TEST_P(EveryStore, MissingKeysReadAsTheDefaults) {
    EXPECT_FALSE(store->has("HighScore"));
    EXPECT_EQ(store->getInt("HighScore"), 0);
    EXPECT_EQ(store->getInt("HighScore", 7), 7);
    EXPECT_EQ(store->getString("SelectedBall"), "");
    EXPECT_EQ(store->getString("SelectedBall", "3"), "3");
    // Asking for a key with a default does not write that default.
    EXPECT_TRUE(store->all().empty());
}

TEST_P(EveryStore, AKeyHoldsOneValueOfOneType) {
    store->setString("Gemescount", "12 gems");
    EXPECT_EQ(store->getInt("Gemescount", -1), -1) << "a text is not read as a number";
    store->setString("Gemescount", "12");
    EXPECT_EQ(store->getInt("Gemescount", -1), 12) << "unless it is the decimal text of one";
    store->setInt("Gemescount", 40);
    EXPECT_EQ(store->getInt("Gemescount"), 40);
    // Conversion goes one way: decimal text reads as a number, but a number does not read as text.
    EXPECT_EQ(store->getString("Gemescount", "none"), "none") << "the number replaced the text";
    store->setInt("Gemescount", -5);
    EXPECT_EQ(store->getInt("Gemescount"), -5);
    // Five writes of both types leave one entry, since a write replaces the key's value whatever
    // its type was.
    ASSERT_EQ(store->all().size(), 1u);
}

TEST_P(EveryStore, EmptyStringIsAValueAndRemoveDeletes) {
    store->setString("SMSShare", "");
    EXPECT_TRUE(store->has("SMSShare"));
    store->remove("SMSShare");
    // Removing a key that was never written must be harmless.
    store->remove("NeverWritten");
    EXPECT_FALSE(store->has("SMSShare"));
}

TEST_P(EveryStore, AllListsEveryKeySortedByKey) {
    store->setInt("b", 2);
    store->setString("a", "one");
    store->setInt("Z", 26);
    store->setString("\xc3\xa9", "e acute sorts after ASCII");
    // The order is by bytes, not by alphabet: "Z" is 0x5A, "a" 0x61 and the accented letter starts
    // with 0xC3. The comparison covers types as well, so 26 has to come back as a number.
    std::vector<std::pair<std::string, PrefValue>> expected{
        {"Z", 26}, {"a", std::string("one")}, {"b", 2}, {"\xc3\xa9", std::string("e acute sorts after ASCII")}};
    EXPECT_EQ(store->all(), expected);
}

TEST_P(EveryStore, ABatchReadsItsOwnWritesAndANestedBatchIsPartOfIt) {
    store->setInt("Gemescount", 100);
    store->batch([&] {
        // Reads 100 and writes 60. The read has to go through the open batch, or a purchase made
        // of several steps would work from old values.
        store->setInt("Gemescount", store->getInt("Gemescount") - 40);
        store->batch([&] { store->setString("BallShopData", "{\"0\":1,\"1\":1}"); });
        EXPECT_EQ(store->getInt("Gemescount"), 60);
        EXPECT_TRUE(store->has("BallShopData")) << "the inner batch's write is seen before the outer one ends";
        store->remove("SMSShare");
    });
    EXPECT_EQ(store->getInt("Gemescount"), 60);
    EXPECT_EQ(store->getString("BallShopData"), "{\"0\":1,\"1\":1}");
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, EveryStore,
    ::testing::Values(StoreCase{"Memory", [](const fs::path&) { return std::make_unique<MemoryPrefs>(); }},
                      StoreCase{"Sqlite", [](const fs::path& dir) { return std::make_unique<SqlitePrefs>(dir / "prefs.db"); }}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- the SQLite file ----

TEST(SqlitePrefs, ValuesSurviveClosingAndReopening) {
    // The "nested" folder does not exist yet, so the store has to create it.
    fs::path file = scratch() / "nested" / "prefs.db";
    {
        SqlitePrefs store(file);
        EXPECT_TRUE(store.persistent());
        store.setInt("HighScore", 35);
        store.setString("SelectedBall", "4");
        store.setInt("Removed", 1);
        store.remove("Removed");
    }
    // SQLite records WAL mode in the file itself, which is why a separate connection can see it.
    EXPECT_EQ(ask(file, "PRAGMA journal_mode"), "wal");
    SqlitePrefs reopened(file);
    EXPECT_EQ(reopened.getInt("HighScore"), 35);
    EXPECT_EQ(reopened.getString("SelectedBall"), "4");
    EXPECT_FALSE(reopened.has("Removed"));
    EXPECT_TRUE(reopened.movedAside().empty());
}

TEST(SqlitePrefs, HostileKeysAndValuesRoundTrip) {
    const std::vector<std::string> texts{
        "it's", "say \"hi\"", "a; b", "'); DROP TABLE prefs; --", "x' OR '1'='1", "%_\\*",
        "\xc3\x9cnic\xc3\xb8" "de \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac", "line\nbreak\ttab", std::string("nul\0inside", 10),
    };
    fs::path file = scratch() / "prefs.db";
    {
        SqlitePrefs store(file);
        // Each text serves as key and as value, so both paths into the SQL are tried. The explicit
        // length of 10 on the last text keeps the part after its NUL byte.
        for (const std::string& text : texts) store.setString(text, text + "|value");
        store.setInt(texts[3] + "#n", 17);
    }
    SqlitePrefs store(file);
    for (const std::string& text : texts) EXPECT_EQ(store.getString(text), text + "|value") << text;
    EXPECT_EQ(store.getInt(texts[3] + "#n"), 17);
    EXPECT_EQ(store.all().size(), texts.size() + 1) << "no statement was cut short by the text";
}

TEST(SqlitePrefs, AKilledWriterLosesNothingThatWasWritten) {
    fs::path file = scratch() / "prefs.db";
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    // The child writes without end and reports each finished number through the pipe; the parent
    // kills it at an arbitrary moment and then looks for everything that was reported.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(progress[0]);
        SqlitePrefs store(file);
        for (int i = 0;; ++i) {
            store.setInt("n" + std::to_string(i), i);
            // Lengths run from 0 to 299 and start over, so each one can be worked out again from
            // the number when checking.
            store.setString("s" + std::to_string(i), std::string(static_cast<std::size_t>(i % 300), 'x'));
            if (write(progress[1], &i, sizeof i) != sizeof i) _exit(1);  // reported only once written
        }
    }
    // The parent's copy of the write end has to be closed, or the read loop after the kill would
    // never see the end of the pipe and would hang.
    close(progress[1]);
    int last = -1, written;
    while (last < 150 && read(progress[0], &written, sizeof written) == sizeof written) last = written;
    kill(child, SIGKILL);
    while (read(progress[0], &written, sizeof written) == sizeof written) last = written;  // sent before the kill
    close(progress[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Shows that the child died by the signal and did not stop early on a failed pipe write.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 150);

    EXPECT_EQ(ask(file, "PRAGMA integrity_check"), "ok");
    SqlitePrefs store(file);
    EXPECT_TRUE(store.movedAside().empty());
    // Numbers up to the last reported one must all be there. A write the kill caught before its
    // report may be present or not, so nothing is asked about it.
    for (int i = 0; i <= last; ++i) {
        ASSERT_EQ(store.getInt("n" + std::to_string(i), -1), i) << "write " << i << " of " << last;
        ASSERT_EQ(store.getString("s" + std::to_string(i)).size(), static_cast<std::size_t>(i % 300));
    }
}

TEST(SqlitePrefs, ABatchKilledBeforeItsEndKeepsNoneOfItsWrites) {
    fs::path file = scratch() / "prefs.db";
    int written = 0;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqlitePrefs store(file);
        store.setInt("Gemescount", 100);
        // Set after the first write, so the count starts inside the batch and reaches 2 at
        // BallShopData, with SelectedBall still to come.
        store.afterEachWrite([&] {
            // SIGKILL cannot be caught, so no destructor runs and the batch is neither committed
            // nor rolled back by the program.
            if (++written == 2) raise(SIGKILL);  // the purchase's second write, of three
        });
        store.batch([&] {
            store.setInt("Gemescount", 60);
            store.setString("BallShopData", "{\"0\":1,\"1\":1}");
            store.setString("SelectedBall", "1");
        });
        // Reached only if the kill did not happen; the parent's WIFSIGNALED check then fails.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    SqlitePrefs store(file);
    EXPECT_EQ(store.getInt("Gemescount"), 100) << "the write before the batch is kept";
    EXPECT_FALSE(store.has("BallShopData"));
    EXPECT_FALSE(store.has("SelectedBall"));

    int writes = 0;
    store.afterEachWrite([&] { ++writes; });
    store.batch([&] {
        store.setInt("Gemescount", 60);
        store.setString("SelectedBall", "1");
    });
    EXPECT_EQ(writes, 2) << "each write of a batch counts";
    // Asked over a second connection while the store is still open, so only committed data can
    // answer.
    EXPECT_EQ(ask(file, "SELECT value FROM prefs WHERE key = 'SelectedBall'"), "1") << "committed at its end";
}

// A store file damaged in some way; each is moved aside and a fresh store takes its place.
struct DamagedCase {
    const char* name;
    // Puts a damaged file at the given path, which must be done before a store is opened there.
    std::function<void(const fs::path& file)> damage;
};
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedStore : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedStore, IsMovedAsideAndAFreshStoreWorks) {
    fs::path dir = scratch();
    fs::path file = dir / "prefs.db";
    GetParam().damage(file);
    // Taken before the store opens, because opening moves the file away.
    std::string before = readFile(file);
    log::init();
    log::takeRecorded();

    {
        SqlitePrefs store(file);
        EXPECT_TRUE(store.persistent());
        EXPECT_TRUE(loggedContaining("is not a readable store"));
        ASSERT_FALSE(store.movedAside().empty());
        EXPECT_EQ(store.movedAside().parent_path(), dir);
        EXPECT_EQ(store.movedAside().filename().string().rfind("prefs.db.corrupt-", 0), 0u);
        // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of binary bytes.
        EXPECT_TRUE(readFile(store.movedAside()) == before) << "the damaged file is kept as it was";
        EXPECT_TRUE(store.all().empty());
        store.setInt("Gemescount", 3);
    }
    SqlitePrefs reopened(file);
    // The fresh file must pass as a good store, or every start would move the player's values
    // aside again.
    EXPECT_TRUE(reopened.movedAside().empty());
    EXPECT_EQ(reopened.getInt("Gemescount"), 3);
}

// 400 values of 200 bytes make 80,000 bytes, enough for many database pages, so cutting the file
// in half really loses some. The store closes on return, and SQLite folds the WAL into the main
// file when its last connection closes.
void writeStoreWithManyKeys(const fs::path& file) {
    SqlitePrefs store(file);
    for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(200, 'v'));
}

// Makes a sound SQLite file whose layout is not the store's, so it is the table check and not
// SQLite that has to turn it down.
void createTable(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    SqlitePrefs, DamagedStore,
    ::testing::Values(
        DamagedCase{"Garbage", [](const fs::path& f) { writeFile(f, std::string(5000, '\x5a') + "not a database"); }},
        DamagedCase{"Truncated",
                    [](const fs::path& f) {
                        writeStoreWithManyKeys(f);
                        fs::resize_file(f, fs::file_size(f) / 2);
                    }},
        DamagedCase{"OtherTable", [](const fs::path& f) { createTable(f, "CREATE TABLE scores(name, points)"); }},
        DamagedCase{"OtherColumns", [](const fs::path& f) { createTable(f, "CREATE TABLE prefs(k, v, extra)"); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SqlitePrefs, AnUnusablePathKeepsValuesInMemoryForTheRun) {
    fs::path dir = scratch();
    fs::create_directories(dir / "prefs.db");  // a folder where the file should be
    log::init();
    log::takeRecorded();
    SqlitePrefs store(dir / "prefs.db");
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(loggedContaining("in memory only"));
    EXPECT_TRUE(store.movedAside().empty()) << "a folder is not a damaged store";
    // The folder must be left in place, neither removed nor renamed to make room for a file.
    EXPECT_TRUE(fs::is_directory(dir / "prefs.db"));
    store.setInt("Gemescount", 9);
    EXPECT_EQ(store.getInt("Gemescount"), 9);
}

// ---- files the game did not write as it writes them ----

constexpr const char* kTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

// A store file written straight through SQLite (rollback journal), as another program might.
void writeRows(const fs::path& file, const char* schema, const char* rows) {
    // Results are not checked here; a failed statement shows up later as a value the test does not
    // find.
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    sqlite3_exec(db, rows, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST(SqlitePrefs, AWholeNumberReadsInEveryFormAndIsNeverTruncated) {
    fs::path file = scratch() / "prefs.db";
    writeRows(file, kTable,
              "INSERT INTO prefs VALUES('Real', 500.0), ('Text', '500'), ('Negative', '-7'), ('Large', 4294968530),"
              "('LargeText', '99999999999'), ('Half', 1.5), ('Words', 'five hundred')");
    struct Case {
        const char* key;
        int reads;
        const char* logged;  // "" for no line
    };
    // 4294968530 is 2^32 + 1234, so cutting it to 32 bits would give a believable 1234; the
    // default must come back instead. Numbers that do not fit are logged, while "Words" is plain
    // text and falls back silently. The default is -1, which no readable row holds.
    const Case cases[] = {
        {"Real", 500, ""},
        {"Text", 500, ""},
        {"Negative", -7, ""},
        {"Large", -1, "\"Large\" holds 4294968530, outside the range of a whole number; the default is used"},
        {"LargeText", -1, "\"LargeText\" holds 99999999999, outside the range of a whole number"},
        {"Half", -1, "\"Half\" holds 1.5, which is not a whole number in range"},
        {"Words", -1, ""},
    };
    log::init();
    SqlitePrefs store(file);
    ASSERT_TRUE(store.persistent());
    for (const Case& c : cases) {
        // Drained for each key, so the lines read below belong to this key alone.
        log::takeRecorded();
        EXPECT_EQ(store.getInt(c.key, -1), c.reads) << c.key;
        std::vector<std::string> lines = log::takeRecorded();
        if (*c.logged) {
            ASSERT_EQ(lines.size(), 1u) << c.key;
            EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << c.key << ": " << lines[0];
        }
    }
    EXPECT_EQ(ask(file, "SELECT value FROM prefs WHERE key = 'Large'"), "4294968530") << "reading changed nothing";
}

// A store opened on a file it cannot write: what it must show; the faults found, "" for none.
std::string faultsOfAStoreKeptInMemory(const fs::path& file, int held) {
    log::init();
    log::takeRecorded();
    SqlitePrefs store(file);
    std::string faults;
    if (store.persistent()) faults += "it says it is persistent; ";
    if (int gems = store.getInt("Gemescount"); gems != held) faults += "it reads " + std::to_string(gems) + " gems; ";
    if (!loggedContaining("can be read but not written")) faults += "no log line says so; ";
    store.setInt("Gemescount", held + 1);
    if (store.getInt("Gemescount") != held + 1) faults += "a write is not kept for the run; ";
    return faults;
}

TEST(SqlitePrefs, AStoreThatCannotBeWrittenIsReadAndKeptInMemory) {
    {
        SCOPED_TRACE("a read-only file in a read-only folder");
        fs::path dir = scratch(), file = dir / "prefs.db";
        // The temporary store is closed at the end of this statement, before the permissions are
        // taken away.
        SqlitePrefs(file).setInt("Gemescount", 66);
        const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        fs::permissions(file, readOnly);
        // The execute bits keep the file reachable by name. Without write permission SQLite cannot
        // create its journal or WAL files in the folder.
        fs::permissions(dir, readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
        // Permissions do not stop root, so the store is opened as nobody when the tests run as root.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to be changed first: once the user is no longer root, setgid would be
            // refused. Exit code 3 tells this failure from a fault in the store.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            std::string faults = faultsOfAStoreKeptInMemory(file, 66);
            std::fprintf(stderr, "%s\n", faults.c_str());
            // _exit leaves without the cleanup and reporting of the test program, which belong to
            // the parent.
            _exit(faults.empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Gives the folder back its write permission, since the next scratch() call has to empty
        // this same folder.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see the faults printed above";
    }
    {
        SCOPED_TRACE("a file another process keeps locked");
        fs::path file = scratch() / "prefs.db";
        writeRows(file, kTable, "INSERT INTO prefs VALUES('Gemescount', 88)");
        sqlite3* holder = nullptr;
        sqlite3_open(file.c_str(), &holder);
        // With a rollback journal an exclusive lock shuts out ordinary readers too, yet the store
        // must still show the committed 88.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; INSERT INTO prefs VALUES('HighScore', 9)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(faultsOfAStoreKeptInMemory(file, 88), "");
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        EXPECT_EQ(ask(file, "SELECT value FROM prefs WHERE key = 'Gemescount'"), "88") << "the file is as it was";
    }
    {
        SCOPED_TRACE("a table without its key, where a write cannot replace a value");
        fs::path file = scratch() / "prefs.db";
        // The column names are the expected ones, so the file is read and left in place, unlike
        // the "OtherColumns" case, which is moved aside.
        writeRows(file, "CREATE TABLE prefs(key, value)", "INSERT INTO prefs VALUES('Gemescount', 500)");
        EXPECT_EQ(faultsOfAStoreKeptInMemory(file, 500), "");
        EXPECT_EQ(ask(file, "SELECT value FROM prefs WHERE key = 'Gemescount'"), "500");
    }
}

TEST(SqlitePrefs, AWriteTheFileRefusesMovesTheRunToMemoryWithEveryValue) {
    fs::path file = scratch() / "prefs.db";
    SqlitePrefs store(file);
    store.setInt("Gemescount", 70);
    store.setString("SelectedBall", "3");
    sqlite3* holder = nullptr;
    sqlite3_open(file.c_str(), &holder);
    // IMMEDIATE takes the write lock but lets others read, so the store's next write is refused
    // while its values stay readable.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    log::init();
    log::takeRecorded();
    // The refused write must not be lost: 71 goes to memory, together with the values copied from
    // the file.
    store.setInt("Gemescount", 71);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(loggedContaining("can be read but not written (writing \"Gemescount\""));
    EXPECT_EQ(store.getInt("Gemescount"), 71);
    EXPECT_EQ(store.getString("SelectedBall"), "3");
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The lock is gone by now, but the move to memory lasts for the run; going back to the file
    // would leave it with only some of the changes.
    store.setInt("HighScore", 5);
    EXPECT_EQ(ask(file, "SELECT count(*) FROM prefs WHERE key = 'HighScore'"), "0") << "nothing more reaches the file";
}

TEST(SqlitePrefs, ABatchTheFileRefusesGoesToMemoryWholeAndLeavesTheFileAsItWas) {
    fs::path file = scratch() / "prefs.db";
    SqlitePrefs store(file);
    store.setInt("Gemescount", 70);
    sqlite3* holder = nullptr;
    sqlite3_open(file.c_str(), &holder);
    log::init();
    log::takeRecorded();
    store.batch([&] {
        // The batch's first write takes the file's write lock and keeps it until the end, so no
        // other program can write between its steps.
        store.setInt("Gemescount", 30);
        // Taken between two writes of the batch, which holds none yet: a read took no write lock.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY)
            << "the batch holds the file's write lock from its first write";
        store.setString("BallShopData", "{\"0\":1,\"2\":1}");
    });
    EXPECT_TRUE(store.persistent()) << "nothing refused it so far";

    // Succeeds this time, which shows that the first batch released its lock when it ended.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.batch([&] {
        // The read still works and gives 30; the write of 10 is the one refused. The rest of the
        // batch must follow it into memory, or the purchase would be split between two places.
        store.setInt("Gemescount", store.getInt("Gemescount") - 20);
        store.setString("SelectedBall", "2");
        store.remove("BallShopData");
    });
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(loggedContaining("can be read but not written (writing \"Gemescount\""));
    EXPECT_EQ(store.getInt("Gemescount"), 10) << "the whole batch goes on in memory";
    EXPECT_EQ(store.getString("SelectedBall"), "2");
    EXPECT_FALSE(store.has("BallShopData"));
    // 30 comes from the first batch; neither the 10 nor SelectedBall from the second has reached
    // the file.
    EXPECT_EQ(ask(file, "SELECT value FROM prefs WHERE key = 'Gemescount'"), "30") << "the file keeps the last batch it took";
    EXPECT_EQ(ask(file, "SELECT count(*) FROM prefs WHERE key = 'SelectedBall'"), "0");
}

}  // namespace
}  // namespace vx

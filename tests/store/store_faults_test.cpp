// Each fault a store meets on a user's machine, with a small fixture for it:
// the store goes on working (appends dropped, reads giving what they can),
// Status() says why in the window's words, and writing resumes once the
// cause is gone.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "store_fixture.h"
#include "store_schema.h"
#include "time_units.h"

namespace {

using State = StoreStatus::State;

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.append(block, got);
        std::fclose(file);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A connection of the test's own, as another program would hold one. It
// waits for a lock as such a program would: the store's own start (its first
// transaction, on Windows still running when Open returns) is not a fault.
struct OtherProgram {
    explicit OtherProgram(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
    }
    ~OtherProgram() { sqlite3_close(db); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3* db = nullptr;
};

class StoreFaults : public ::testing::Test {
protected:
    std::unique_ptr<HistoryStore> Open(int busyTimeoutMs = 2000)
    {
        HistoryStoreOptions options = TestOptions(path);
        options.BusyTimeoutMs = busyTimeoutMs;
        return HistoryStore::Open(options, clock.Get(), clock.Elapsed());
    }
    // Writes a little through a store of its own and closes it.
    void MakeStoreWithRows(int rows)
    {
        auto store = Open();
        for (int i = 0; i < rows; ++i)
            store->Append("usb-1-3", kBaseMs + i * kMsPerSecond, MakeReport(20 + i % 9, 40 + i % 13, i % 3 == 0));
        store->Flush();
        ASSERT_EQ(store->Status().Now, State::Keeping);
    }

    TempFolder folder;
    std::string path = folder.File("history.sqlite");
    TestClock clock;
};

// The data folder cannot be made (a file stands where it should be), then
// can.
TEST_F(StoreFaults, AFolderThatCannotBeWrittenThenCan)
{
    const std::string blocker = folder.File("data");
    WriteBytes(blocker, "a file where the folder goes");
    path = (std::filesystem::path(blocker) / "history.sqlite").string();
    auto store = Open();
    store->Append("a", kBaseMs, MakeReport(20, 50, false));
    store->Flush();
    const StoreStatus status = store->Status();
    EXPECT_EQ(status.Now, State::NotWritable);
    EXPECT_EQ(status.Reason.rfind("История не сохраняется: ", 0), 0U) << status.Reason;
    EXPECT_TRUE(store->Readings("", 0, kBaseMs * 2).empty());

    std::filesystem::remove(blocker);
    store->Append("a", kBaseMs + 1000, MakeReport(21, 51, false));
    store->Flush();
    EXPECT_EQ(store->Status().Now, State::Keeping);
    EXPECT_TRUE(store->Status().Reason.empty());
    const auto rows = store->Readings("a", 0, kBaseMs * 2);
    ASSERT_EQ(rows.size(), 1U); // the reading of the fault was dropped
    EXPECT_EQ(rows[0].TimeMs, kBaseMs + 1000);
}

// A newer program's file: its tables may mean something else, so not a
// byte of it is changed (not even switched to WAL).
TEST_F(StoreFaults, AFileMadeByANewerVersionIsLeftUntouched)
{
    {
        OtherProgram newer(path);
        ASSERT_EQ(newer.Exec("CREATE TABLE reading_v9(x); INSERT INTO reading_v9 VALUES(42); PRAGMA user_version=9"),
            SQLITE_OK);
    }
    const std::string before = ReadBytes(path);
    {
        auto store = Open();
        store->Append("a", kBaseMs, MakeReport(20, 50, false));
        store->Flush();
        const StoreStatus status = store->Status();
        EXPECT_EQ(status.Now, State::FutureVersion);
        EXPECT_NE(status.Reason.find("более новой версией"), std::string::npos) << status.Reason;
        EXPECT_TRUE(store->Readings("", 0, kBaseMs * 2).empty());
        store->Flush(); // not tried again
        EXPECT_EQ(store->Status().Now, State::FutureVersion);
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

// What stands at the path when the store opens it, and what it must find.
struct PathCase {
    const char* name;
    // Makes what stands at path; false if this system cannot.
    bool (*make)(const std::string& path);
    State state;
    const char* said; // in the reason; empty for Keeping
};
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

bool MakeOtherDatabase(const std::string& path, const char* sql)
{
    OtherProgram other(path);
    return other.Exec(sql) == SQLITE_OK;
}

// Every name in the folder, for "nothing was added beside it".
std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A device at the path, by a link to one (making a device node needs root).
bool MakeDeviceLink(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return false; // no device to name
#else
    std::error_code ec;
    if (!std::filesystem::exists("/dev/null", ec))
        return false;
    std::filesystem::create_symlink("/dev/null", path, ec);
    return !ec;
#endif
}

class StorePaths : public StoreFaults, public ::testing::WithParamInterface<PathCase> { };

// A file that is not ours is left as it is, byte for byte, with nothing
// beside it, and said; one that is empty or not there yet is made ours.
TEST_P(StorePaths, AreTakenOnlyWhenOurs)
{
    const PathCase& c = GetParam();
    if (!c.make(path))
        GTEST_SKIP() << "not on this system";
    const std::string before = std::filesystem::is_regular_file(path) ? ReadBytes(path) : std::string();
    const auto namesBefore = Names(folder.Path());
    {
        auto store = Open();
        store->Append("usb-1-3", kBaseMs, MakeReport(23, 41, true));
        store->Flush();
        const StoreStatus status = store->Status();
        EXPECT_EQ(status.Now, c.state) << status.Reason;
        EXPECT_NE(status.Reason.find(c.said), std::string::npos) << status.Reason;
        EXPECT_EQ(status.Reason.find("not an error"), std::string::npos) << status.Reason;
        store->Flush(); // and so on the next batch
        EXPECT_EQ(store->Status().Now, c.state);
        EXPECT_EQ(store->Readings("", 0, kBaseMs * 2).size(), c.state == State::Keeping ? 1U : 0U);
    }
    if (c.state == State::Keeping)
        return;
    EXPECT_EQ(Names(folder.Path()), namesBefore);
    if (std::filesystem::is_regular_file(path)) {
        EXPECT_TRUE(ReadBytes(path) == before) << "the file was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StorePaths,
    ::testing::Values(PathCase{"nothing_yet", [](const std::string&) { return true; }, State::Keeping, ""},
        PathCase{"an_empty_file",
            [](const std::string& path) {
                WriteBytes(path, "");
                return true;
            },
            State::Keeping, ""},
        // An empty database another program has set up, at version 0: it
        // holds nothing yet, so nothing of anyone's is lost.
        PathCase{"an_empty_database",
            [](const std::string& path) { return MakeOtherDatabase(path, "PRAGMA page_size=8192; VACUUM"); },
            State::Keeping, ""},
        PathCase{"another_programs_database",
            [](const std::string& path) {
                return MakeOtherDatabase(path,
                    "CREATE TABLE recipe(name TEXT, grams INTEGER);"
                    "INSERT INTO recipe VALUES('rye', 420)");
            },
            State::NotOurs, "другой программы"},
        PathCase{"another_programs_database_at_our_version",
            [](const std::string& path) {
                return MakeOtherDatabase(path,
                    "CREATE TABLE reading(t, v); INSERT INTO reading VALUES(1, 2);"
                    "PRAGMA user_version=1");
            },
            State::NotOurs, "другой программы"},
        PathCase{"another_programs_empty_database_by_its_id",
            [](const std::string& path) { return MakeOtherDatabase(path, "PRAGMA application_id=1886352244"); },
            State::NotOurs, "другой программы"},
        PathCase{"a_folder", [](const std::string& path) { return std::filesystem::create_directory(path); },
            State::NotOurs, "папка"},
        // A device as the file: SQLite would put its journal beside it.
        PathCase{"a_device", MakeDeviceLink, State::NotOurs, "не обычный файл"}),
    [](const auto& row) { return std::string(row.param.name); });

// A failure SQLite names is said in its own words, also when the batch was
// rolled back after it (which resets SQLite's message to "not an error").
TEST_F(StoreFaults, AFailureIsSaidInSqlitesWords)
{
    MakeStoreWithRows(2);
    {
        OtherProgram other(path);
        ASSERT_EQ(other.Exec("CREATE TRIGGER archive_only BEFORE INSERT ON reading "
                             "BEGIN SELECT RAISE(ABORT, 'kept by the archive only'); END"),
            SQLITE_OK);
    }
    auto store = Open();
    store->Append("usb-1-3", kBaseMs + kMsPerMinute, MakeReport(25, 40, false));
    store->Flush();
    const StoreStatus status = store->Status();
    EXPECT_EQ(status.Now, State::Failed);
    EXPECT_NE(status.Reason.find("ошибка базы данных (kept by the archive only)"), std::string::npos) << status.Reason;
}

// Making the tables fails: the outcome carries SQLite's words for it, taken
// before the ROLLBACK that replaces them with "not an error", and the file
// is left as empty as it was.
TEST_F(StoreFaults, AFailedMakingOfTheTablesKeepsSqlitesWords)
{
    WriteBytes(path, "");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_set_authorizer(
        db,
        [](void*, int action, const char*, const char*, const char*, const char*) {
            return action == SQLITE_CREATE_TABLE ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    const SchemaOutcome outcome = PrepareSchema(db, true);
    EXPECT_EQ(outcome.Is, SchemaOutcome::Kind::Fault);
    EXPECT_EQ(outcome.Error.Rc, SQLITE_AUTH);
    EXPECT_EQ(outcome.Error.Message, "not authorized");
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_stmt* tables = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &tables, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(tables), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(tables, 0), 0);
    sqlite3_finalize(tables);
    sqlite3_close(db);
}

void WriteTextNotDatabase(const std::string& path)
{
    // Appended rather than added: GCC 12 at -O2 warns falsely of array bounds
    // on a long string plus a literal.
    std::string text(8192, 'x');
    text += "a text file, not a database";
    WriteBytes(path, text);
}

struct CorruptCase {
    const char* name;
    void (*damage)(const std::string& path);
};
void PrintTo(const CorruptCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoreCorrupt : public StoreFaults, public ::testing::WithParamInterface<CorruptCase> { };

// A corrupt file is set aside under a dated name beside it, a new one is
// started, and Notice says so once.
TEST_P(StoreCorrupt, IsSetAsideAndANewFileStarted)
{
    MakeStoreWithRows(3000);
    GetParam().damage(path);
    const std::string damaged = ReadBytes(path);
    clock.Set(kBaseMs + 3'723'000); // 10:28:03 UTC
    {
        auto store = Open();
        store->Append("usb-1-3", kBaseMs + 3'700'000, MakeReport(22, 44, true));
        store->Flush();
        const StoreStatus status = store->Status();
        EXPECT_EQ(status.Now, State::Keeping) << status.Reason;
        EXPECT_NE(status.Notice.find("history.sqlite.corrupt-20260314-102803"), std::string::npos) << status.Notice;
        const auto rows = store->Readings("", 0, kBaseMs * 2);
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].Report.Temp, 22);
    }
    EXPECT_EQ(ReadBytes(folder.File("history.sqlite.corrupt-20260314-102803")), damaged);
    auto again = Open();
    again->Flush();
    EXPECT_TRUE(again->Status().Notice.empty());
    EXPECT_EQ(again->Readings("", 0, kBaseMs * 2).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Table, StoreCorrupt,
    ::testing::Values(CorruptCase{"not_a_database", WriteTextNotDatabase},
        CorruptCase{"a_page_overwritten",
            [](const std::string& path) {
                std::string bytes = ReadBytes(path);
                ASSERT_GT(bytes.size(), 6U * 4096);
                for (std::size_t i = 4 * 4096; i < 5 * 4096; ++i)
                    bytes[i] = static_cast<char>(0x5A ^ (i & 0xFF));
                WriteBytes(path, bytes);
            }}),
    [](const auto& row) { return std::string(row.param.name); });

void OverwritePages(const std::string& path, std::size_t first, std::size_t count)
{
    // In place, as a failing disk would: the file stays the same inode.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(first * 4096));
    std::string garbage(count * 4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(0x5A ^ (i & 0xFF));
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// Found corrupt while another connection holds the file: a program of its
// own with transactions still in the WAL, or a second monitor writing.
// The file is set aside whole, its WAL with it, as they were; the store
// starts a new file, and a second store follows it there.
TEST_F(StoreFaults, ACorruptFileHeldByAnotherIsSetAsideWithItsWal)
{
#ifdef _WIN32
    GTEST_SKIP() << "a file held open cannot be moved on Windows: it is set aside once the other lets it go";
#endif
    MakeStoreWithRows(3000);
    auto first = Open(); // a second monitor, its file checked and found sound
    first->Append("usb-1-7", kBaseMs + 4'000'000, MakeReport(26, 39, false));
    first->Flush();
    ASSERT_EQ(first->Status().Now, State::Keeping);
    OtherProgram other(path); // and another program with a transaction in the WAL
    ASSERT_EQ(
        other.Exec("PRAGMA wal_autocheckpoint=0; INSERT INTO alarm VALUES(1773480360000, 1, 'sensor_lost', 1, 0)"),
        SQLITE_OK);
    OverwritePages(path, 3, 6); // six, so that some are not in the WAL, which would stand in for them
    const std::string damaged = ReadBytes(path);
    const std::string wal = ReadBytes(path + "-wal");
    ASSERT_FALSE(wal.empty());

    clock.Set(kBaseMs + 3'723'000); // 10:28:03 UTC
    const std::string aside = folder.File("history.sqlite.corrupt-20260314-102803");
    {
        auto second = Open();
        second->Append("usb-1-3", kBaseMs + 3'700'000, MakeReport(22, 44, true));
        second->Flush();
        EXPECT_EQ(second->Status().Now, State::Keeping) << second->Status().Reason;
        EXPECT_NE(second->Status().Notice.find("history.sqlite.corrupt-20260314-102803"), std::string::npos);
        EXPECT_TRUE(ReadBytes(aside) == damaged) << "the file was changed as it was set aside";
        EXPECT_TRUE(ReadBytes(aside + "-wal") == wal) << "its WAL was not set aside with it as it was";

        // The first store writes into the new file, not into the one set aside.
        first->Append("usb-1-7", kBaseMs + 3'710'000, MakeReport(27, 38, false));
        first->Flush();
        EXPECT_EQ(first->Status().Now, State::Keeping) << first->Status().Reason;
        const auto rows = second->Readings("", 0, kBaseMs * 2);
        ASSERT_EQ(rows.size(), 2U);
        EXPECT_EQ(rows[1].Sensor, "usb-1-7");
        EXPECT_EQ(first->Readings("", 0, kBaseMs * 2).size(), 2U);
    }
    first.reset();
    EXPECT_TRUE(ReadBytes(aside) == damaged) << "the file set aside was written after";
    EXPECT_TRUE(ReadBytes(aside + "-wal") == wal) << "the WAL set aside was written or merged after";
    auto again = Open();
    again->Flush();
    EXPECT_EQ(again->Status().Now, State::Keeping);
    EXPECT_EQ(again->Readings("", 0, kBaseMs * 2).size(), 2U);
}

// Another program holds the write lock longer than a batch waits: the batch
// waits for the next one, and is written once the lock is let go.
TEST_F(StoreFaults, LockedBeyondTheWaitThenReleased)
{
    MakeStoreWithRows(1);
    auto store = Open(50);
    OtherProgram other(path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    store->Append("usb-1-3", kBaseMs + 10'000, MakeReport(23, 45, false));
    store->Flush();
    EXPECT_EQ(store->Status().Now, State::Locked);
    EXPECT_NE(store->Status().Reason.find("занят"), std::string::npos) << store->Status().Reason;
    EXPECT_EQ(store->Readings("", 0, kBaseMs * 2).size(), 1U); // reads go on

    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    store->Append("usb-1-3", kBaseMs + 11'000, MakeReport(24, 46, false));
    store->Flush();
    EXPECT_EQ(store->Status().Now, State::Keeping);
    EXPECT_EQ(store->Readings("", 0, kBaseMs * 2).size(), 3U);
}

// Two monitors on one file: each batch waits for the other's (a few
// milliseconds) and both keep every row.
TEST_F(StoreFaults, TwoStoresOnOneFileTakeTurns)
{
    auto first = Open();
    auto second = Open();
    auto write = [](HistoryStore& store, const char* sensor) {
        for (int i = 0; i < 300; ++i) {
            store.Append(sensor, kBaseMs + i * kMsPerSecond, MakeReport(20, 50, false));
            if (i % 30 == 29)
                store.Flush();
        }
    };
    std::thread one(write, std::ref(*first), "usb-1-1");
    std::thread two(write, std::ref(*second), "usb-1-2");
    one.join();
    two.join();
    EXPECT_EQ(first->Status().Now, State::Keeping);
    EXPECT_EQ(second->Status().Now, State::Keeping);
    EXPECT_EQ(first->Readings("usb-1-2", 0, kBaseMs * 2).size(), 300U);
    EXPECT_EQ(second->Readings("usb-1-1", 0, kBaseMs * 2).size(), 300U);
    EXPECT_EQ(first->Minutes("", 0, kBaseMs * 2).size(), 10U);
}

// The backup the README gives, run while a store is writing the file.
TEST_F(StoreFaults, TheCommandLineBackupCopiesALiveStore)
{
#ifdef _WIN32
    GTEST_SKIP() << "the sqlite3 tool is not there under Wine";
#endif
    auto store = Open();
    for (int i = 0; i < 100; ++i)
        store->Append("a", kBaseMs + i * kMsPerSecond, MakeReport(20, 50, false));
    store->Flush();
    const std::string copy = folder.File("copy.sqlite");
    const std::string command = "sqlite3 '" + path + "' \".backup '" + copy + "'\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    store->Append("a", kBaseMs + 100'000, MakeReport(20, 50, false));
    store->Flush();
    EXPECT_EQ(store->Status().Now, State::Keeping);

    HistoryStoreOptions options = TestOptions(copy);
    auto restored = HistoryStore::Open(options, clock.Get(), clock.Elapsed());
    EXPECT_EQ(restored->Readings("a", 0, kBaseMs * 2).size(), 100U);
}

} // namespace

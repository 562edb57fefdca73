#include "store_schema.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "sqlite_handle.h"

namespace {

// Every time is UTC milliseconds since the epoch; a sensor is a row of
// `sensor`. Readings and minutes are keyed by time first: rows go in at the
// end of the tree, which keeps its pages full, and the oldest go out from
// the front. WITHOUT ROWID saves the row id (8 bytes a row), and a reading is
// its temperature and humidity (a byte each) and the LEVEL output (0 or 1,
// which SQLite keeps in the row header at no cost). Minutes and hours keep
// sums, not means: whole numbers, smaller on disk, and exact to merge.
constexpr const char* kCreateTables = R"sql(
CREATE TABLE sensor(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE reading(
  t INTEGER NOT NULL, sensor INTEGER NOT NULL,
  temp INTEGER NOT NULL, hum INTEGER NOT NULL, level_on INTEGER NOT NULL,
  PRIMARY KEY(t, sensor)) WITHOUT ROWID;
CREATE TABLE minute(
  start INTEGER NOT NULL, sensor INTEGER NOT NULL, samples INTEGER NOT NULL,
  temp_min INTEGER NOT NULL, temp_sum INTEGER NOT NULL, temp_max INTEGER NOT NULL,
  hum_min INTEGER NOT NULL, hum_sum INTEGER NOT NULL, hum_max INTEGER NOT NULL,
  level_on INTEGER NOT NULL,
  PRIMARY KEY(start, sensor)) WITHOUT ROWID;
CREATE TABLE hour(
  start INTEGER NOT NULL, sensor INTEGER NOT NULL, samples INTEGER NOT NULL,
  temp_min INTEGER NOT NULL, temp_sum INTEGER NOT NULL, temp_max INTEGER NOT NULL,
  hum_min INTEGER NOT NULL, hum_sum INTEGER NOT NULL, hum_max INTEGER NOT NULL,
  level_on INTEGER NOT NULL,
  PRIMARY KEY(start, sensor)) WITHOUT ROWID;
CREATE TABLE settings_change(
  t INTEGER NOT NULL, sensor INTEGER NOT NULL,
  old_toffs INTEGER, old_disp_time INTEGER, old_ton INTEGER, old_toff INTEGER,
  old_hon INTEGER, old_hoff INTEGER, old_active_high INTEGER,
  toffs INTEGER NOT NULL, disp_time INTEGER NOT NULL, ton INTEGER NOT NULL, toff INTEGER NOT NULL,
  hon INTEGER NOT NULL, hoff INTEGER NOT NULL, active_high INTEGER NOT NULL);
CREATE INDEX settings_change_by_sensor ON settings_change(sensor, t);
CREATE TABLE alarm(
  t INTEGER NOT NULL, sensor INTEGER NOT NULL, kind TEXT NOT NULL,
  raised INTEGER NOT NULL, value REAL NOT NULL);
CREATE INDEX alarm_by_time ON alarm(t);
)sql";

// The tables every file of ours has; the writer and the reader need each.
constexpr const char* kOurTables[] = {"sensor", "reading", "minute", "hour", "settings_change", "alarm"};

SchemaOutcome Fault(sqlite3* db, int rc)
{
    SchemaOutcome outcome;
    outcome.Error = SqliteErrorOf(db, rc);
    const int primary = rc & 0xFF;
    outcome.Is = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? SchemaOutcome::Kind::Corrupt
                                                                       : SchemaOutcome::Kind::Fault;
    return outcome;
}

SchemaOutcome Outcome(SchemaOutcome::Kind kind, int foundVersion)
{
    SchemaOutcome outcome;
    outcome.Is = kind;
    outcome.FoundVersion = foundVersion;
    return outcome;
}

// One whole number a pragma gives.
int Pragma(sqlite3* db, const char* sql, std::int64_t& value)
{
    int rc = SQLITE_OK;
    SqliteStatement pragma(db, sql, rc);
    if (rc != SQLITE_OK)
        return rc;
    rc = pragma.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    value = pragma.Int(0);
    return SQLITE_OK;
}

// What the file holds: how many schema objects, and whether our tables are
// all there.
int Contents(sqlite3* db, int& objects, bool& ourTables)
{
    int rc = SQLITE_OK;
    SqliteStatement all(db, "SELECT type, name FROM sqlite_schema", rc);
    if (rc != SQLITE_OK)
        return rc;
    objects = 0;
    std::set<std::string> tables;
    while ((rc = all.Step()) == SQLITE_ROW) {
        ++objects;
        if (all.Text(0) == "table")
            tables.insert(all.Text(1));
    }
    if (rc != SQLITE_DONE)
        return rc;
    ourTables = std::all_of(
        std::begin(kOurTables), std::end(kOurTables), [&](const char* name) { return tables.count(name) > 0; });
    return SQLITE_OK;
}

// Whose the file is, reading only. Ready: ours at this version, or empty.
SchemaOutcome Owner(sqlite3* db)
{
    std::int64_t version = 0, application = 0;
    int rc = Pragma(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK)
        rc = Pragma(db, "PRAGMA application_id", application);
    if (rc != SQLITE_OK)
        return Fault(db, rc);
    const int found = static_cast<int>(version);
    if (application != 0 && application != kStoreApplicationId)
        return Outcome(SchemaOutcome::Kind::NotOurs, found);
    if (version > kStoreSchemaVersion)
        return Outcome(SchemaOutcome::Kind::FutureVersion, found);
    int objects = 0;
    bool ourTables = false;
    if ((rc = Contents(db, objects, ourTables)) != SQLITE_OK)
        return Fault(db, rc);
    const bool ours = version == 0 ? objects == 0 : ourTables;
    return Outcome(ours ? SchemaOutcome::Kind::Ready : SchemaOutcome::Kind::NotOurs, found);
}

} // namespace

SchemaOutcome PrepareSchema(sqlite3* db, bool checkIntegrity)
{
    // One read transaction, so that the version and the tables are read from
    // the same state: a second monitor may be making the file meanwhile.
    int rc = SqliteExec(db, "BEGIN");
    if (rc != SQLITE_OK)
        return Fault(db, rc);
    const SchemaOutcome owner = Owner(db);
    SqliteExec(db, "COMMIT"); // after the error was taken: it resets SQLite's message
    if (owner.Is != SchemaOutcome::Kind::Ready)
        return owner;
    const int found = owner.FoundVersion;

    if (checkIntegrity && found > 0) {
        SqliteStatement check(db, "PRAGMA quick_check(1)", rc);
        if (rc != SQLITE_OK)
            return Fault(db, rc);
        rc = check.Step();
        if (rc != SQLITE_ROW)
            return Fault(db, rc);
        if (check.Text(0) != "ok") {
            SchemaOutcome corrupt = Outcome(SchemaOutcome::Kind::Corrupt, found);
            corrupt.Error = {SQLITE_CORRUPT, 0, check.Text(0)};
            return corrupt;
        }
    }

    SqliteStatement wal(db, "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK)
        return Fault(db, rc);
    rc = wal.Step();
    if (rc != SQLITE_ROW)
        return Fault(db, rc);
    if (wal.Text(0) != "wal") {
        SchemaOutcome fault = Outcome(SchemaOutcome::Kind::Fault, found);
        fault.Error = {SQLITE_CANTOPEN, 0, "journal_mode " + wal.Text(0)};
        return fault;
    }
    wal.Reset();
    // FULL: each batch's commit is synced to the WAL, so a power cut loses at
    // most the batch being written. NORMAL would sync only at checkpoints and
    // could lose several batches; one sync every few seconds costs nothing.
    // The WAL is cut back to 4 MB after a checkpoint rather than kept at its
    // largest.
    rc = SqliteExec(db, "PRAGMA synchronous=FULL; PRAGMA journal_size_limit=4194304");
    if (rc != SQLITE_OK)
        return Fault(db, rc);

    if (found == 0) {
        rc = SqliteExec(db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return Fault(db, rc);
        // Another program may have made its tables, or ours, while we waited.
        SchemaOutcome again = Owner(db);
        if (again.Is == SchemaOutcome::Kind::Ready && again.FoundVersion == 0) {
            rc = SqliteExec(db, kCreateTables);
            if (rc == SQLITE_OK)
                rc = SqliteExec(db,
                    ("PRAGMA application_id=" + std::to_string(kStoreApplicationId) +
                        "; PRAGMA user_version=" + std::to_string(kStoreSchemaVersion))
                        .c_str());
            again = rc == SQLITE_OK ? Outcome(SchemaOutcome::Kind::Ready, 0) : Fault(db, rc);
        }
        if (again.Is == SchemaOutcome::Kind::Ready && (rc = SqliteExec(db, "COMMIT")) != SQLITE_OK)
            again = Fault(db, rc);
        if (again.Is != SchemaOutcome::Kind::Ready)
            SqliteExec(db, "ROLLBACK"); // after the error was taken: it resets SQLite's message
        return again;
    }
    return Outcome(SchemaOutcome::Kind::Ready, found);
}

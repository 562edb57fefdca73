#include "store_schema.h"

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

SchemaOutcome Fault(int rc)
{
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
        return {SchemaOutcome::Kind::Corrupt, rc, 0};
    return {SchemaOutcome::Kind::Fault, rc, 0};
}

} // namespace

SchemaOutcome PrepareSchema(sqlite3* db, bool checkIntegrity)
{
    int rc = SQLITE_OK;
    SqliteStatement version(db, "PRAGMA user_version", rc);
    if (rc != SQLITE_OK)
        return Fault(rc);
    rc = version.Step();
    if (rc != SQLITE_ROW)
        return Fault(rc);
    const int found = static_cast<int>(version.Int(0));
    version.Reset();
    if (found > kStoreSchemaVersion)
        return {SchemaOutcome::Kind::FutureVersion, SQLITE_OK, found};

    if (checkIntegrity && found > 0) {
        SqliteStatement check(db, "PRAGMA quick_check(1)", rc);
        if (rc != SQLITE_OK)
            return Fault(rc);
        rc = check.Step();
        if (rc != SQLITE_ROW)
            return Fault(rc);
        if (check.Text(0) != "ok")
            return {SchemaOutcome::Kind::Corrupt, SQLITE_CORRUPT, found};
    }

    SqliteStatement wal(db, "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK)
        return Fault(rc);
    rc = wal.Step();
    if (rc != SQLITE_ROW)
        return Fault(rc);
    if (wal.Text(0) != "wal")
        return {SchemaOutcome::Kind::Fault, SQLITE_CANTOPEN, found};
    wal.Reset();
    // FULL: each batch's commit is synced to the WAL, so a power cut loses at
    // most the batch being written. NORMAL would sync only at checkpoints and
    // could lose several batches; one sync every few seconds costs nothing.
    // The WAL is cut back to 4 MB after a checkpoint rather than kept at its
    // largest.
    rc = SqliteExec(db, "PRAGMA synchronous=FULL; PRAGMA journal_size_limit=4194304");
    if (rc != SQLITE_OK)
        return Fault(rc);

    if (found == 0) {
        rc = SqliteExec(db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return Fault(rc);
        // Another program may have made the tables while we waited.
        SqliteStatement again(db, "PRAGMA user_version", rc);
        if (rc == SQLITE_OK && again.Step() == SQLITE_ROW && again.Int(0) == 0) {
            rc = SqliteExec(db, kCreateTables);
            if (rc == SQLITE_OK)
                rc = SqliteExec(db, ("PRAGMA user_version=" + std::to_string(kStoreSchemaVersion)).c_str());
        }
        again = SqliteStatement();
        if (rc == SQLITE_OK)
            rc = SqliteExec(db, "COMMIT");
        if (rc != SQLITE_OK) {
            SqliteExec(db, "ROLLBACK");
            return Fault(rc);
        }
    }
    return {SchemaOutcome::Kind::Ready, SQLITE_OK, found};
}

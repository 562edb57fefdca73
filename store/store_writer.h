#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "settings.h"
#include "sqlite_handle.h"
#include "store_batch.h"

// The writing side of an open store, used only on the store's writer thread:
// one transaction per batch (the readings, their minutes, the settings that
// changed, the alarms) and the thinning of old raw rows in small steps.
// Results are SQLite's codes, and Failure() the last failure as SQLite told
// it; on any failure nothing of the batch is kept.
class StoreWriter {
public:
    explicit StoreWriter(sqlite3* db);
    // SQLITE_OK once every statement is prepared.
    int Prepare();

    // Writes the batch. Each reading not kept before is added into its
    // minute and its hour (counts and sums added, extremes widened): a minute
    // is never made again from raw rows, which may have been thinned.
    int Write(const StoreBatch& batch);
    // Deletes at most maxRows raw rows older than beforeMs; more says whether
    // some are left.
    int Thin(std::int64_t beforeMs, int maxRows, bool& more);
    // The time of the newest raw row; none in a file without one.
    int Newest(std::optional<std::int64_t>& newest);

    const SqliteError& Failure() const noexcept { return failure_; }

private:
    int WriteInTransaction(const StoreBatch& batch);
    int Fail(int rc); // takes SQLite's words for rc before anything resets them
    int SensorId(std::string_view name, std::int64_t& id);
    int LastSettings(std::int64_t sensor, std::optional<Settings>& settings);
    int Forget(int rc); // a failed transaction leaves the caches unsure

    sqlite3* db_;
    SqliteStatement findSensor_, addSensor_, addReading_, mergeMinute_, mergeHour_, lastSettings_, addChange_,
        addAlarm_, thinBound_, thinBefore_, newest_;
    SqliteError failure_;
    std::map<std::string, std::int64_t, std::less<>> sensorIds_;
    std::map<std::int64_t, std::optional<Settings>> settings_; // the last kept per sensor id
};

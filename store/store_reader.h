#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "history_store.h"
#include "sqlite_handle.h"

// The reading side of an open store, on a connection of its own: WAL lets it
// read while a batch is being written. Used under the store's read lock.
class StoreReader {
public:
    // The file must exist and be ours (the writer thread has prepared it).
    // Empty when it cannot be opened; Rc() says why.
    explicit StoreReader(const std::string& path);

    explicit operator bool() const noexcept { return db_ != nullptr; }
    int Rc() const noexcept { return rc_; }

    std::vector<StoredReading> Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs);
    std::vector<StoredMinute> Minutes(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs);
    std::vector<StoredMinute> MinuteSpans(
        std::string_view sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t spanMs);
    std::vector<StoredSettingsChange> SettingsChanges(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs);
    std::optional<StoredSettingsChange> SettingsInForce(std::string_view sensor, std::int64_t atMs);
    std::vector<StoredAlarm> Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs);

private:
    // The id of the named sensor (none for an empty name: every sensor), and
    // the names of all; false if there is no such sensor or nothing to read.
    bool Resolve(std::string_view sensor, std::optional<std::int64_t>& id);
    const std::string& Name(std::int64_t id) const;
    StoredSettingsChange SettingsChangeAt(SqliteStatement& rows);

    std::map<std::int64_t, std::string> names_;
    SqliteDb db_;
    int rc_ = SQLITE_OK;
};

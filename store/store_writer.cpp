#include "store_writer.h"

#include <algorithm>
#include <utility>

namespace {

std::int64_t MinuteStart(std::int64_t timeMs)
{
    return timeMs - timeMs % StoreWriter::kMinuteMs;
}

void BindSettings(SqliteStatement& statement, int first, const Settings& s)
{
    statement.Bind(first, std::int64_t{s.Toffs})
        .Bind(first + 1, std::int64_t{s.DispTime})
        .Bind(first + 2, std::int64_t{s.Ton})
        .Bind(first + 3, std::int64_t{s.Toff})
        .Bind(first + 4, std::int64_t{s.Hon})
        .Bind(first + 5, std::int64_t{s.Hoff})
        .Bind(first + 6, std::int64_t{s.ActLevel ? 1 : 0});
}

} // namespace

StoreWriter::StoreWriter(sqlite3* db) : db_(db) { }

int StoreWriter::Prepare()
{
    int rc = SQLITE_OK;
    const std::pair<SqliteStatement*, const char*> statements[] = {
        {&findSensor_, "SELECT id FROM sensor WHERE name = ?1"},
        {&addSensor_, "INSERT INTO sensor(name) VALUES(?1)"},
        {&addReading_, "INSERT OR IGNORE INTO reading(t, sensor, temp, hum, level_on) VALUES(?1, ?2, ?3, ?4, ?5)"},
        // A minute's figures from its raw rows, made again each batch for the
        // minutes the batch touched, so the one still filling is up to date.
        {&makeMinutes_,
            "INSERT OR REPLACE INTO minute(start, sensor, samples, temp_min, temp_sum, temp_max, hum_min, hum_sum, "
            "hum_max, level_on) "
            "SELECT t - t % 60000, sensor, count(*), min(temp), sum(temp), max(temp), min(hum), sum(hum), max(hum), "
            "sum(level_on) FROM reading WHERE t >= ?1 AND t < ?2 AND sensor = ?3 GROUP BY t - t % 60000"},
        // An hour's figures from its minutes, the same way: a year's chart
        // reads 8760 rows, not 525 600.
        {&makeHours_,
            "INSERT OR REPLACE INTO hour(start, sensor, samples, temp_min, temp_sum, temp_max, hum_min, hum_sum, "
            "hum_max, level_on) "
            "SELECT start - start % 3600000, sensor, sum(samples), min(temp_min), sum(temp_sum), max(temp_max), "
            "min(hum_min), sum(hum_sum), max(hum_max), sum(level_on) FROM minute "
            "WHERE start >= ?1 AND start < ?2 AND sensor = ?3 GROUP BY start - start % 3600000"},
        {&lastSettings_,
            "SELECT toffs, disp_time, ton, toff, hon, hoff, active_high FROM settings_change WHERE sensor = ?1 "
            "ORDER BY t DESC, rowid DESC LIMIT 1"},
        {&addChange_,
            "INSERT INTO settings_change(t, sensor, old_toffs, old_disp_time, old_ton, old_toff, old_hon, old_hoff, "
            "old_active_high, toffs, disp_time, ton, toff, hon, hoff, active_high) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"},
        {&addAlarm_, "INSERT INTO alarm(t, sensor, kind, raised, value) VALUES(?1, ?2, ?3, ?4, ?5)"},
        {&thinBound_, "SELECT t FROM reading WHERE t < ?1 ORDER BY t LIMIT 1 OFFSET ?2"},
        {&thinBefore_, "DELETE FROM reading WHERE t < ?1"},
    };
    for (const auto& [statement, sql] : statements) {
        *statement = SqliteStatement(db_, sql, rc);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int StoreWriter::Forget(int rc)
{
    sensorIds_.clear();
    settings_.clear();
    return rc;
}

int StoreWriter::Write(const StoreBatch& batch, std::int64_t keepFromMs)
{
    if (batch.Empty())
        return SQLITE_OK;
    // BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy
    // timeout), so another program's batch cannot turn ours into a deadlock
    // half-way through.
    int rc = SqliteExec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return Forget(rc);
    rc = WriteInTransaction(batch, keepFromMs);
    if (rc == SQLITE_OK)
        rc = SqliteExec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        SqliteExec(db_, "ROLLBACK");
        return Forget(rc);
    }
    return SQLITE_OK;
}

int StoreWriter::WriteInTransaction(const StoreBatch& batch, std::int64_t keepFromMs)
{
    struct Span {
        std::int64_t From, To;
    };
    std::map<std::int64_t, Span> touched; // per sensor id: the minutes to make again
    int rc = SQLITE_OK;
    for (const StoredReading& reading : batch.Readings) {
        if (reading.TimeMs < keepFromMs || reading.TimeMs < 0)
            continue;
        std::int64_t sensor = 0;
        if ((rc = SensorId(reading.Sensor, sensor)) != SQLITE_OK)
            return rc;
        const StatusReport& r = reading.Report;
        addReading_.Reset()
            .Bind(1, reading.TimeMs)
            .Bind(2, sensor)
            .Bind(3, std::int64_t{r.Temp})
            .Bind(4, std::int64_t{r.Hum})
            .Bind(5, std::int64_t{r.LevelOut ? 1 : 0});
        if ((rc = addReading_.Step()) != SQLITE_DONE)
            return rc;

        std::optional<Settings> last;
        if ((rc = LastSettings(sensor, last)) != SQLITE_OK)
            return rc;
        const Settings now = r.KeptSettings();
        if (!last || *last != now) {
            addChange_.Reset().Bind(1, reading.TimeMs).Bind(2, sensor);
            if (last)
                BindSettings(addChange_, 3, *last);
            BindSettings(addChange_, 10, now);
            if ((rc = addChange_.Step()) != SQLITE_DONE)
                return rc;
            settings_[sensor] = now;
        }

        const std::int64_t start = MinuteStart(reading.TimeMs);
        auto [span, fresh] = touched.try_emplace(sensor, Span{start, start + kMinuteMs});
        if (!fresh) {
            span->second.From = std::min(span->second.From, start);
            span->second.To = std::max(span->second.To, start + kMinuteMs);
        }
    }
    for (const auto& [sensor, span] : touched) {
        makeMinutes_.Reset().Bind(1, span.From).Bind(2, span.To).Bind(3, sensor);
        if ((rc = makeMinutes_.Step()) != SQLITE_DONE)
            return rc;
        const std::int64_t hoursFrom = span.From - span.From % kHourMs;
        const std::int64_t hoursTo = (span.To - 1) - (span.To - 1) % kHourMs + kHourMs;
        makeHours_.Reset().Bind(1, hoursFrom).Bind(2, hoursTo).Bind(3, sensor);
        if ((rc = makeHours_.Step()) != SQLITE_DONE)
            return rc;
    }
    for (const StoredAlarm& alarm : batch.Alarms) {
        std::int64_t sensor = 0;
        if ((rc = SensorId(alarm.Sensor, sensor)) != SQLITE_OK)
            return rc;
        addAlarm_.Reset()
            .Bind(1, alarm.TimeMs)
            .Bind(2, sensor)
            .Bind(3, std::string_view(alarm.Kind))
            .Bind(4, std::int64_t{alarm.Raised ? 1 : 0})
            .Bind(5, alarm.Value);
        if ((rc = addAlarm_.Step()) != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

int StoreWriter::SensorId(std::string_view name, std::int64_t& id)
{
    if (auto known = sensorIds_.find(name); known != sensorIds_.end()) {
        id = known->second;
        return SQLITE_OK;
    }
    findSensor_.Reset().Bind(1, name);
    int rc = findSensor_.Step();
    if (rc == SQLITE_ROW) {
        id = findSensor_.Int(0);
    } else if (rc == SQLITE_DONE) {
        addSensor_.Reset().Bind(1, name);
        if ((rc = addSensor_.Step()) != SQLITE_DONE)
            return rc;
        id = sqlite3_last_insert_rowid(db_);
    } else {
        return rc;
    }
    findSensor_.Reset();
    sensorIds_.emplace(std::string(name), id);
    return SQLITE_OK;
}

int StoreWriter::LastSettings(std::int64_t sensor, std::optional<Settings>& settings)
{
    if (auto known = settings_.find(sensor); known != settings_.end()) {
        settings = known->second;
        return SQLITE_OK;
    }
    lastSettings_.Reset().Bind(1, sensor);
    const int rc = lastSettings_.Step();
    if (rc == SQLITE_ROW) {
        settings = Settings{static_cast<std::int8_t>(lastSettings_.Int(0)),
            static_cast<std::uint8_t>(lastSettings_.Int(1)), static_cast<std::uint8_t>(lastSettings_.Int(2)),
            static_cast<std::uint8_t>(lastSettings_.Int(3)), static_cast<std::uint8_t>(lastSettings_.Int(4)),
            static_cast<std::uint8_t>(lastSettings_.Int(5)), lastSettings_.Int(6) != 0};
    } else if (rc != SQLITE_DONE) {
        return rc;
    }
    lastSettings_.Reset();
    settings_[sensor] = settings;
    return SQLITE_OK;
}

int StoreWriter::Thin(std::int64_t beforeMs, int maxRows, bool& more)
{
    more = false;
    thinBound_.Reset().Bind(1, beforeMs).Bind(2, std::int64_t{maxRows});
    int rc = thinBound_.Step();
    std::int64_t bound = beforeMs;
    if (rc == SQLITE_ROW) {
        bound = thinBound_.Int(0);
        more = true;
    } else if (rc != SQLITE_DONE) {
        return rc;
    }
    thinBound_.Reset();
    thinBefore_.Reset().Bind(1, bound);
    rc = thinBefore_.Step();
    thinBefore_.Reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

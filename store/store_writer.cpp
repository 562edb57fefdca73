/*
 * Writes batches of sensor data into the store's tables and trims old raw readings. Prepare
 * compiles every statement once on the given connection and must succeed before Write, Thin or
 * Newest use them. Write wraps WriteInTransaction in one immediate transaction: each new reading
 * is inserted and checked against its sensor's last kept settings, then summed in memory per
 * minute and per hour before those sums are merged into the tables by upsert, and the alarms
 * follow. Two caches, sensor ids by name and last settings by id, spare lookups across batches and
 * are dropped whenever a transaction fails.
 */
#include "store_writer.h"

#include <algorithm>
#include <utility>

#include "time_units.h"

namespace {

// A minute's or an hour's figures as the tables keep them.
struct Figures {
    // The minima start at 255 and the maxima at 0, so the first Add takes the sample's own values
    // for byte-sized temperature and humidity.
    std::int64_t Samples = 0, TempMin = 255, TempSum = 0, TempMax = 0, HumMin = 255, HumSum = 0, HumMax = 0,
                 LevelOn = 0;

    void Add(const StatusReport& r)
    {
        // One reading is one sample whose minimum, sum and maximum are all its value: a 21°
        // reading with the output on is {1, 21, 21, 21, ..., 1}.
        Add(Figures{1, r.Temp, r.Temp, r.Temp, r.Hum, r.Hum, r.Hum, r.LevelOut ? 1 : 0});
    }
    void Add(const Figures& f)
    {
        // Counts and sums add and extremes widen, the same rule the upsert applies in SQL, so
        // summing here first and merging once gives the row that merging each reading would.
        // Example: {2 samples, sum 40, min 19, max 21} plus a 22° reading gives {3, 62, 19, 22}.
        Samples += f.Samples;
        TempMin = std::min(TempMin, f.TempMin);
        TempSum += f.TempSum;
        TempMax = std::max(TempMax, f.TempMax);
        HumMin = std::min(HumMin, f.HumMin);
        HumSum += f.HumSum;
        HumMax = std::max(HumMax, f.HumMax);
        LevelOn += f.LevelOn;
    }
};

int Merge(SqliteStatement& merge, std::int64_t start, std::int64_t sensor, const Figures& f)
{
    // The ten parameters follow the column order of the upsert Prepare builds; Reset first lets
    // one prepared statement serve every minute and hour.
    merge.Reset()
        .Bind(1, start)
        .Bind(2, sensor)
        .Bind(3, f.Samples)
        .Bind(4, f.TempMin)
        .Bind(5, f.TempSum)
        .Bind(6, f.TempMax)
        .Bind(7, f.HumMin)
        .Bind(8, f.HumSum)
        .Bind(9, f.HumMax)
        .Bind(10, f.LevelOn);
    const int rc = merge.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void BindSettings(SqliteStatement& statement, int first, const Settings& s)
{
    // The seven values take parameters first to first + 6: from 3 they fill the old_ columns ?3 to
    // ?9, from 10 the new ones ?10 to ?16. The pin polarity is kept as 0 or 1.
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
    // Unqualified names are the kept row's.
    const auto mergeInto = [](const char* table) {
        return std::string("INSERT INTO ") + table +
            "(start, sensor, samples, temp_min, temp_sum, temp_max, hum_min, hum_sum, hum_max, "
            "level_on) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT(start, sensor) DO UPDATE SET "
            "samples = samples + excluded.samples, temp_min = min(temp_min, excluded.temp_min), "
            "temp_sum = temp_sum + excluded.temp_sum, temp_max = max(temp_max, excluded.temp_max), "
            "hum_min = min(hum_min, excluded.hum_min), hum_sum = hum_sum + excluded.hum_sum, "
            "hum_max = max(hum_max, excluded.hum_max), level_on = level_on + excluded.level_on";
    };
    // The statement table holds c_str pointers into these strings, so they are kept in locals that
    // live until every statement is prepared.
    const std::string mergeMinute = mergeInto("minute");
    const std::string mergeHour = mergeInto("hour");
    const std::pair<SqliteStatement*, const char*> statements[] = {
        {&findSensor_, "SELECT id FROM sensor WHERE name = ?1"},
        {&addSensor_, "INSERT INTO sensor(name) VALUES(?1)"},
        {&addReading_, "INSERT OR IGNORE INTO reading(t, sensor, temp, hum, level_on) VALUES(?1, ?2, ?3, ?4, ?5)"},
        // A minute's and an hour's figures are added to, never made again:
        // the raw rows of a minute a stepped-back clock writes into again
        // were thinned long ago. Hours beside the minutes: a year's chart
        // reads 8760 rows, not 525 600.
        {&mergeMinute_, mergeMinute.c_str()},
        {&mergeHour_, mergeHour.c_str()},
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
        {&newest_, "SELECT max(t) FROM reading"},
    };
    for (const auto& [statement, sql] : statements) {
        *statement = SqliteStatement(db_, sql, rc);
        if (rc != SQLITE_OK)
            return Fail(rc);
    }
    return SQLITE_OK;
}

int StoreWriter::Fail(int rc)
{
    failure_ = SqliteErrorOf(db_, rc);
    return rc;
}

int StoreWriter::Forget(int rc)
{
    // After a rollback a cached id may name a sensor row that was never kept, and a cached setting
    // may be one whose change row was undone, so both are read again from the file.
    sensorIds_.clear();
    settings_.clear();
    return rc;
}

int StoreWriter::Write(const StoreBatch& batch)
{
    if (batch.Empty())
        return SQLITE_OK;
    // BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy
    // timeout), so another program's batch cannot turn ours into a deadlock
    // half-way through.
    int rc = SqliteExec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return Forget(Fail(rc));
    rc = WriteInTransaction(batch);
    if (rc == SQLITE_OK)
        rc = SqliteExec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        // The failure is taken before ROLLBACK, which would reset SQLite's message; a failed
        // COMMIT takes this path too.
        Fail(rc);
        SqliteExec(db_, "ROLLBACK");
        return Forget(rc);
    }
    return SQLITE_OK;
}

int StoreWriter::WriteInTransaction(const StoreBatch& batch)
{
    // The batch's new readings summed per sensor id and minute, then per
    // hour: one statement per minute and per hour touched.
    std::map<std::pair<std::int64_t, std::int64_t>, Figures> minutes, hours;
    int rc = SQLITE_OK;
    for (const StoredReading& reading : batch.Readings) {
        // A reading with a negative time is dropped whole: no raw row, no settings check, no
        // minute.
        if (reading.TimeMs < 0)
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
        // INSERT OR IGNORE changes nothing when the (t, sensor) key is already kept, so a repeated
        // reading is neither summed again nor compared for settings.
        if (sqlite3_changes(db_) == 0)
            continue; // kept already (the same time and sensor): counted once

        std::optional<Settings> last;
        if ((rc = LastSettings(sensor, last)) != SQLITE_OK)
            return rc;
        const Settings now = r.KeptSettings();
        // A change row is written for a sensor's first kept reading when it has none yet, and
        // whenever the report's settings differ from the last kept; the cache is updated so the
        // next reading compares against these.
        if (!last || *last != now) {
            addChange_.Reset().Bind(1, reading.TimeMs).Bind(2, sensor);
            if (last)
                BindSettings(addChange_, 3, *last);
            BindSettings(addChange_, 10, now);
            if ((rc = addChange_.Step()) != SQLITE_DONE)
                return rc;
            settings_[sensor] = now;
        }
        minutes[{sensor, SpanStart(reading.TimeMs, kMsPerMinute)}].Add(r);
    }
    // The map key is (sensor, start) while Merge takes start first. Hours are built from the
    // minute figures, which gives the same sums and extremes as building them from readings.
    for (const auto& [key, figures] : minutes) {
        if ((rc = Merge(mergeMinute_, key.second, key.first, figures)) != SQLITE_OK)
            return rc;
        hours[{key.first, SpanStart(key.second, kMsPerHour)}].Add(figures);
    }
    for (const auto& [key, figures] : hours)
        if ((rc = Merge(mergeHour_, key.second, key.first, figures)) != SQLITE_OK)
            return rc;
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
    // The std::less<> comparator lets a string_view find a cached name without making a string.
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
    // Errors return before this point, so only ids actually found or added are cached.
    findSensor_.Reset();
    sensorIds_.emplace(std::string(name), id);
    return SQLITE_OK;
}

int StoreWriter::LastSettings(std::int64_t sensor, std::optional<Settings>& settings)
{
    // A cached nullopt is an answer too: a sensor with no change row is not queried again for each
    // reading.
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
    // OFFSET maxRows finds the time of the row just past the first maxRows old ones, and deleting
    // strictly before it removes at most maxRows rows. With maxRows 500 and 1200 old rows, the
    // 501st row's time becomes the bound and more is true; with 300 old rows nothing is found, the
    // bound stays beforeMs, all 300 go and more is false.
    thinBound_.Reset().Bind(1, beforeMs).Bind(2, std::int64_t{maxRows});
    int rc = thinBound_.Step();
    std::int64_t bound = beforeMs;
    if (rc == SQLITE_ROW) {
        bound = thinBound_.Int(0);
        more = true;
    } else if (rc != SQLITE_DONE) {
        return Fail(rc);
    }
    thinBound_.Reset();
    thinBefore_.Reset().Bind(1, bound);
    rc = thinBefore_.Step();
    if (rc != SQLITE_DONE)
        Fail(rc);
    thinBefore_.Reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int StoreWriter::Newest(std::optional<std::int64_t>& newest)
{
    newest_.Reset();
    const int rc = newest_.Step();
    if (rc != SQLITE_ROW)
        return Fail(rc);
    // max(t) on an empty table still yields one row, holding NULL, which becomes none.
    newest = newest_.IsNull(0) ? std::nullopt : std::optional<std::int64_t>(newest_.Int(0));
    newest_.Reset();
    return SQLITE_OK;
}

#include "store_reader.h"

#include <limits>
#include <map>

namespace {

// Every query reads one range of time; an empty sensor (bound as NULL)
// means every sensor.
void BindRange(SqliteStatement& statement, std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    statement.Bind(1, fromMs).Bind(2, toMs);
    if (sensor.empty())
        statement.BindNull(3);
    else
        statement.Bind(3, sensor);
}

Settings SettingsAt(const SqliteStatement& row, int first)
{
    return Settings{static_cast<std::int8_t>(row.Int(first)), static_cast<std::uint8_t>(row.Int(first + 1)),
        static_cast<std::uint8_t>(row.Int(first + 2)), static_cast<std::uint8_t>(row.Int(first + 3)),
        static_cast<std::uint8_t>(row.Int(first + 4)), static_cast<std::uint8_t>(row.Int(first + 5)),
        row.Int(first + 6) != 0};
}

std::uint8_t Byte(std::int64_t value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

} // namespace

StoreReader::StoreReader(const std::string& path)
{
    sqlite3* raw = nullptr;
    rc_ = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc_ == SQLITE_OK) {
        // A reader waits briefly only while another program recovers the WAL.
        sqlite3_busy_timeout(raw, 500);
        rc_ = SqliteExec(raw, "PRAGMA query_only=1");
    }
    if (rc_ != SQLITE_OK)
        db_.reset();
}

std::vector<StoredReading> StoreReader::Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredReading> out;
    if (!db_)
        return out;
    int rc = SQLITE_OK;
    // The settings of a reading are those of the sensor's last change at or
    // before it: the changes up to toMs, walked alongside the readings.
    SqliteStatement changes(db_.get(),
        "SELECT s.name, c.t, c.toffs, c.disp_time, c.ton, c.toff, c.hon, c.hoff, c.active_high "
        "FROM settings_change c JOIN sensor s ON s.id = c.sensor "
        "WHERE c.t <= ?2 AND (?3 IS NULL OR s.name = ?3) ORDER BY c.t, c.rowid",
        rc);
    if (rc != SQLITE_OK)
        return out;
    std::map<std::string, std::vector<std::pair<std::int64_t, Settings>>, std::less<>> settings;
    BindRange(changes, sensor, fromMs, toMs);
    while (changes.Step() == SQLITE_ROW)
        settings[changes.Text(0)].emplace_back(changes.Int(1), SettingsAt(changes, 2));

    SqliteStatement rows(db_.get(),
        "SELECT s.name, r.t, r.temp, r.hum, r.level_on FROM reading r "
        "JOIN sensor s ON s.id = r.sensor "
        "WHERE r.t >= ?1 AND r.t <= ?2 AND (?3 IS NULL OR s.name = ?3) ORDER BY r.t, s.name",
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, sensor, fromMs, toMs);
    std::map<std::string, std::size_t, std::less<>> nextChange;
    while (rows.Step() == SQLITE_ROW) {
        StoredReading& reading = out.emplace_back();
        reading.Sensor = rows.Text(0);
        reading.TimeMs = rows.Int(1);
        reading.Report.Temp = Byte(rows.Int(2));
        reading.Report.Hum = Byte(rows.Int(3));
        reading.Report.LevelOut = rows.Int(4) != 0;
        if (auto kept = settings.find(reading.Sensor); kept != settings.end()) {
            std::size_t& next = nextChange[reading.Sensor];
            while (next < kept->second.size() && kept->second[next].first <= reading.TimeMs)
                ++next;
            if (next > 0)
                reading.Report.SetKeptSettings(kept->second[next - 1].second);
        }
    }
    return out;
}

std::vector<StoredMinute> StoreReader::Minutes(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredMinute> out;
    if (!db_)
        return out;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        "SELECT s.name, m.start, m.samples, m.temp_min, m.temp_sum, m.temp_max, m.hum_min, m.hum_sum, "
        "m.hum_max, m.level_on FROM minute m JOIN sensor s ON s.id = m.sensor "
        "WHERE m.start >= ?1 AND m.start <= ?2 AND (?3 IS NULL OR s.name = ?3) "
        "ORDER BY m.start, s.name",
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, sensor, fromMs, toMs);
    while (rows.Step() == SQLITE_ROW) {
        const std::int64_t samples = rows.Int(2);
        if (samples <= 0)
            continue;
        const double n = static_cast<double>(samples);
        StoredMinute& minute = out.emplace_back();
        minute.StartMs = rows.Int(1);
        minute.Samples = static_cast<int>(samples);
        minute.TempMin = static_cast<int>(rows.Int(3));
        minute.TempMean = static_cast<double>(rows.Int(4)) / n;
        minute.TempMax = static_cast<int>(rows.Int(5));
        minute.HumMin = static_cast<int>(rows.Int(6));
        minute.HumMean = static_cast<double>(rows.Int(7)) / n;
        minute.HumMax = static_cast<int>(rows.Int(8));
        minute.LevelOnShare = static_cast<double>(rows.Int(9)) / n;
        minute.Sensor = rows.Text(0);
    }
    return out;
}

std::vector<StoredSettingsChange> StoreReader::SettingsChanges(
    std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredSettingsChange> out;
    if (!db_)
        return out;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        "SELECT s.name, c.t, c.old_toffs, c.old_disp_time, c.old_ton, c.old_toff, c.old_hon, "
        "c.old_hoff, c.old_active_high, c.toffs, c.disp_time, c.ton, c.toff, c.hon, c.hoff, "
        "c.active_high FROM settings_change c JOIN sensor s ON s.id = c.sensor "
        "WHERE c.t >= ?1 AND c.t <= ?2 AND (?3 IS NULL OR s.name = ?3) ORDER BY c.t, c.rowid",
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, sensor, fromMs, toMs);
    while (rows.Step() == SQLITE_ROW) {
        StoredSettingsChange& change = out.emplace_back();
        change.Sensor = rows.Text(0);
        change.TimeMs = rows.Int(1);
        if (!rows.IsNull(2))
            change.Old = SettingsAt(rows, 2);
        change.New = SettingsAt(rows, 9);
    }
    return out;
}

std::vector<StoredAlarm> StoreReader::Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredAlarm> out;
    if (!db_)
        return out;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        "SELECT s.name, a.t, a.kind, a.raised, a.value FROM alarm a "
        "JOIN sensor s ON s.id = a.sensor "
        "WHERE a.t >= ?1 AND a.t <= ?2 AND (?3 IS NULL OR s.name = ?3) ORDER BY a.t, a.rowid",
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, sensor, fromMs, toMs);
    while (rows.Step() == SQLITE_ROW) {
        StoredAlarm& alarm = out.emplace_back();
        alarm.Sensor = rows.Text(0);
        alarm.TimeMs = rows.Int(1);
        alarm.Kind = rows.Text(2);
        alarm.Raised = rows.Int(3) != 0;
        alarm.Value = rows.Real(4);
    }
    return out;
}

/*
 * Reads the history file through a connection of its own, kept query-only. Each query first runs
 * Resolve, which maps the sensor name to an id and refills names_ so Name can turn ids back into
 * names. It then binds a time range and an optional sensor id through BindRange and steps the rows
 * in time order. Readings attaches to each raw row the settings in force at its time, Minutes
 * turns stored sums into means, and MinuteSpans merges minute or hour rows into longer spans. A
 * failure to open, prepare or resolve gives an empty result, not an error.
 */
#include "store_reader.h"

#include "minute_spans.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "time_units.h"

namespace {

// Rows reserved ahead for a read of minutes, however long its range: more
// than a year of minutes, short of memory taken for a range that holds none.
constexpr std::int64_t kMostMinutesReserved = 600'000;

// Every query reads one range of time of one sensor's id, or of every
// sensor's (bound as NULL).
void BindRange(SqliteStatement& statement, std::optional<std::int64_t> sensor, std::int64_t fromMs, std::int64_t toMs)
{
    // These indexes match ?1, ?2 and ?3 in the queries below; a NULL third parameter makes "?3 IS
    // NULL" true, so every sensor's rows match.
    statement.Bind(1, fromMs).Bind(2, toMs);
    if (sensor)
        statement.Bind(3, *sensor);
    else
        statement.BindNull(3);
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
    // Clamps rather than casting plainly: a stored 300 reads as 255 and -5 as 0, where a cast
    // would give 44 and 251.
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

} // namespace

StoreReader::StoreReader(const std::string& path)
{
    sqlite3* raw = nullptr;
    // No CREATE flag: a reader never makes the file, so a missing file leaves rc_ failed and db_
    // empty.
    rc_ = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc_ == SQLITE_OK) {
        // A reader waits briefly only while another program recovers the WAL.
        sqlite3_busy_timeout(raw, 500);
        // Nor does it move the WAL into the file as it closes: the writer
        // does, and a file set aside is kept as it was.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The connection is opened read-write, but query_only then refuses any change made through
        // it.
        rc_ = SqliteExec(raw, "PRAGMA query_only=1");
    }
    // With db_ empty, Resolve returns false and every query below returns nothing.
    if (rc_ != SQLITE_OK)
        db_.reset();
}

bool StoreReader::Resolve(std::string_view sensor, std::optional<std::int64_t>& id)
{
    if (!db_)
        return false;
    // The sensors are a handful of rows: read afresh, as another program
    // writing the file may have added one.
    int rc = SQLITE_OK;
    SqliteStatement all(db_.get(), "SELECT id, name FROM sensor", rc);
    if (rc != SQLITE_OK)
        return false;
    names_.clear();
    while (all.Step() == SQLITE_ROW) {
        names_[all.Int(0)] = all.Text(1);
        // If two rows share the name, the id of the last one stepped is kept.
        if (!sensor.empty() && names_[all.Int(0)] == sensor)
            id = all.Int(0);
    }
    // An empty name asks for every sensor and succeeds with id unset; an unknown name fails, so
    // the caller returns nothing instead of every sensor's rows.
    return sensor.empty() || id.has_value();
}

const std::string& StoreReader::Name(std::int64_t id) const
{
    // An id with no sensor row maps to a static empty string, so the returned reference stays
    // valid.
    static const std::string unknown;
    const auto found = names_.find(id);
    return found == names_.end() ? unknown : found->second;
}

std::vector<StoredReading> StoreReader::Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredReading> out;
    std::optional<std::int64_t> id;
    if (!Resolve(sensor, id))
        return out;
    int rc = SQLITE_OK;
    // The settings of a reading are those of the sensor's last change at or
    // before it: the changes up to toMs, walked alongside the readings.
    SqliteStatement changes(db_.get(),
        "SELECT sensor, t, toffs, disp_time, ton, toff, hon, hoff, active_high FROM settings_change "
        "WHERE t <= ?2 AND (?3 IS NULL OR sensor = ?3) ORDER BY t, rowid",
        rc);
    if (rc != SQLITE_OK)
        return out;
    // Each sensor's list is in time order, since the query sorts by t and then rowid.
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, Settings>>> settings; // per sensor id
    BindRange(changes, id, fromMs, toMs);
    while (changes.Step() == SQLITE_ROW)
        settings[changes.Int(0)].emplace_back(changes.Int(1), SettingsAt(changes, 2));

    SqliteStatement rows(db_.get(),
        "SELECT sensor, t, temp, hum, level_on FROM reading "
        "WHERE t >= ?1 AND t <= ?2 AND (?3 IS NULL OR sensor = ?3) ORDER BY t, sensor",
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, id, fromMs, toMs);
    std::map<std::int64_t, std::size_t> nextChange;
    // A sensor reads once a second: room for that up front spares the
    // copies of a growing vector (a day is 86 400 rows).
    if (toMs >= fromMs)
        out.reserve(static_cast<std::size_t>(std::min<std::int64_t>((toMs - fromMs) / 1000 + 1, 200'000)));
    while (rows.Step() == SQLITE_ROW) {
        StoredReading& reading = out.emplace_back();
        const std::int64_t sensorId = rows.Int(0);
        reading.Sensor = Name(sensorId);
        reading.TimeMs = rows.Int(1);
        reading.Report.Temp = Byte(rows.Int(2));
        reading.Report.Hum = Byte(rows.Int(3));
        reading.Report.LevelOut = rows.Int(4) != 0;
        if (auto kept = settings.find(sensorId); kept != settings.end()) {
            std::size_t& next = nextChange[sensorId];
            // Readings come in ascending t, so each sensor's cursor only moves forward. With
            // changes at 10 and 50, a reading at 30 stops next at 1 and takes the change at 10. A
            // reading at 5 leaves next at 0 and gets no kept settings.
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
    std::optional<std::int64_t> id;
    if (!Resolve(sensor, id))
        return out;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        "SELECT sensor, start, samples, temp_min, temp_sum, temp_max, hum_min, hum_sum, hum_max, level_on "
        "FROM minute WHERE start >= ?1 AND start <= ?2 AND (?3 IS NULL OR sensor = ?3) ORDER BY start, sensor",
        rc);
    if (rc != SQLITE_OK)
        return out;
    if (toMs >= fromMs)
        out.reserve(
            static_cast<std::size_t>(std::min<std::int64_t>((toMs - fromMs) / kMsPerMinute + 1, kMostMinutesReserved)));
    BindRange(rows, id, fromMs, toMs);
    while (rows.Step() == SQLITE_ROW) {
        const std::int64_t samples = rows.Int(2);
        // A row with no samples is skipped, since its means would divide by zero.
        if (samples <= 0)
            continue;
        const double n = static_cast<double>(samples);
        StoredMinute& minute = out.emplace_back();
        minute.StartMs = rows.Int(1);
        minute.Samples = static_cast<int>(samples);
        minute.TempMin = static_cast<int>(rows.Int(3));
        // A mean comes from the stored sum: 120 samples summing 2 640 give 22.0.
        minute.TempMean = static_cast<double>(rows.Int(4)) / n;
        minute.TempMax = static_cast<int>(rows.Int(5));
        minute.HumMin = static_cast<int>(rows.Int(6));
        minute.HumMean = static_cast<double>(rows.Int(7)) / n;
        minute.HumMax = static_cast<int>(rows.Int(8));
        // The count of samples with LEVEL on over all samples, from 0 to 1.
        minute.LevelOnShare = static_cast<double>(rows.Int(9)) / n;
        minute.Sensor = Name(rows.Int(0));
    }
    return out;
}

std::vector<StoredMinute> StoreReader::MinuteSpans(
    std::string_view sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t spanMs)
{
    std::optional<std::int64_t> id;
    if (spanMs <= 0 || !Resolve(sensor, id))
        return {};
    // Whole hours come from the hourly figures.
    const bool hours = spanMs % kMsPerHour == 0;
    const std::string sql = std::string("SELECT sensor, start, samples, temp_min, temp_sum, temp_max, hum_min, "
                                        "hum_sum, hum_max, level_on FROM ") +
        (hours ? "hour" : "minute") +
        " WHERE start >= ?1 AND start <= ?2 AND (?3 IS NULL OR sensor = ?3) ORDER BY start, sensor";
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(), sql, rc);
    if (rc != SQLITE_OK)
        return {};
    const std::int64_t lastSpan = SpanStart(toMs, spanMs);
    // The upper bound is the last millisecond of the span starting at lastSpan: with spans of 3
    // 600 000 and lastSpan at 7 200 000, rows up to 10 799 999 are read.
    BindRange(rows, id, SpanStart(fromMs, spanMs), lastSpan + spanMs - 1);
    MinuteSpanMerger merger(spanMs);
    while (rows.Step() == SQLITE_ROW) {
        // Figures' order is Samples, TempMin, TempMax, TempSum, then the same for humidity, then
        // LevelOn; the query lists each sum between min and max, so columns 4 and 5 swap places
        // here.
        merger.Add(Name(rows.Int(0)), rows.Int(1),
            {rows.Int(2), static_cast<int>(rows.Int(3)), static_cast<int>(rows.Int(5)),
                static_cast<double>(rows.Int(4)), static_cast<int>(rows.Int(6)), static_cast<int>(rows.Int(8)),
                static_cast<double>(rows.Int(7)), static_cast<double>(rows.Int(9))});
    }
    return merger.Finish();
}

namespace {
constexpr const char* kSettingsColumns =
    "SELECT c.sensor, c.t, c.old_toffs, c.old_disp_time, c.old_ton, c.old_toff, c.old_hon, "
    "c.old_hoff, c.old_active_high, c.toffs, c.disp_time, c.ton, c.toff, c.hon, c.hoff, "
    "c.active_high FROM settings_change c ";
} // namespace

StoredSettingsChange StoreReader::SettingsChangeAt(SqliteStatement& rows)
{
    StoredSettingsChange change;
    change.Sensor = Name(rows.Int(0));
    change.TimeMs = rows.Int(1);
    // Only the first old column is tested for NULL; when it is NULL, Old stays unset.
    if (!rows.IsNull(2))
        change.Old = SettingsAt(rows, 2);
    change.New = SettingsAt(rows, 9);
    return change;
}

std::vector<StoredSettingsChange> StoreReader::SettingsChanges(
    std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredSettingsChange> out;
    std::optional<std::int64_t> id;
    if (!Resolve(sensor, id))
        return out;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        (std::string(kSettingsColumns) +
            "WHERE c.t >= ?1 AND c.t <= ?2 AND (?3 IS NULL OR c.sensor = ?3) ORDER BY c.t, c.rowid")
            .c_str(),
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, id, fromMs, toMs);
    while (rows.Step() == SQLITE_ROW)
        out.push_back(SettingsChangeAt(rows));
    return out;
}

std::optional<StoredSettingsChange> StoreReader::SettingsInForce(std::string_view sensor, std::int64_t atMs)
{
    std::optional<std::int64_t> id;
    if (!Resolve(sensor, id))
        return std::nullopt;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        (std::string(kSettingsColumns) +
            "WHERE c.t >= ?1 AND c.t <= ?2 AND (?3 IS NULL OR c.sensor = ?3) ORDER BY c.t DESC, c.rowid DESC LIMIT 1")
            .c_str(),
        rc);
    if (rc != SQLITE_OK)
        return std::nullopt;
    // With the smallest int64 as the lower bound, the query yields the latest change at or before
    // atMs, the higher rowid winning a tie; if there is none, the result is nullopt.
    BindRange(rows, id, std::numeric_limits<std::int64_t>::min(), atMs);
    if (rows.Step() != SQLITE_ROW)
        return std::nullopt;
    return SettingsChangeAt(rows);
}

std::vector<StoredAlarm> StoreReader::Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs)
{
    std::vector<StoredAlarm> out;
    std::optional<std::int64_t> id;
    if (!Resolve(sensor, id))
        return out;
    int rc = SQLITE_OK;
    SqliteStatement rows(db_.get(),
        "SELECT sensor, t, kind, raised, value FROM alarm "
        "WHERE t >= ?1 AND t <= ?2 AND (?3 IS NULL OR sensor = ?3) ORDER BY t, rowid",
        rc);
    if (rc != SQLITE_OK)
        return out;
    BindRange(rows, id, fromMs, toMs);
    while (rows.Step() == SQLITE_ROW) {
        StoredAlarm& alarm = out.emplace_back();
        alarm.Sensor = Name(rows.Int(0));
        alarm.TimeMs = rows.Int(1);
        alarm.Kind = rows.Text(2);
        alarm.Raised = rows.Int(3) != 0;
        alarm.Value = rows.Real(4);
    }
    return out;
}

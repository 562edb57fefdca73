#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"
#include "status_report.h"
#include "time_units.h"
#include "timed_reading.h"

// A reading as kept: the timed reading and the sensor's port id
// (SensorStableId), so a row passes wherever a TimedReading goes.
// Gaps are where no row is: two rows further apart than
// ReadingHistory::kGapAfterMs have a gap between them.
struct StoredReading : TimedReading {
    std::string Sensor;
};

// A sensor's minute, kept for years once its raw rows are thinned out.
// StartMs is the minute's first millisecond (UTC).
struct StoredMinute {
    std::int64_t StartMs = 0;
    int Samples = 0; // readings that fell in the minute
    int TempMin = 0, TempMax = 0;
    double TempMean = 0;
    int HumMin = 0, HumMax = 0;
    double HumMean = 0;
    double LevelOnShare = 0; // 0..1: the share of the minute's readings with the LEVEL output on
    std::string Sensor; // whose minute: Minutes() of every sensor gives each sensor's own
};

// The sensor reported other settings than before; Old is none for the first
// settings a sensor was ever seen with.
struct StoredSettingsChange {
    std::string Sensor;
    std::int64_t TimeMs = 0;
    std::optional<Settings> Old;
    Settings New;
};

// An alarm raised or cleared (kinds are the alarms' own words, such as
// "temperature_above"); Value is the reading it was raised or cleared on.
struct StoredAlarm {
    std::string Sensor;
    std::int64_t TimeMs = 0;
    std::string Kind;
    bool Raised = true;
    double Value = 0;

    friend bool operator==(const StoredAlarm&, const StoredAlarm&) = default;
};

// Whether history is being kept, and if not, why (for the displays' tooltip
// and the history window). Notice is set once, for a thing the user should be
// told once: the file was found corrupt and set aside as Notice names.
struct StoreStatus {
    enum class State {
        Keeping, // writing as it should
        NotWritable, // the data folder or the file cannot be written
        DiskFull,
        Locked, // another program holds the file longer than we wait
        FutureVersion, // made by a newer version: left untouched
        NotOurs, // the path holds another program's database, a folder or a device: left untouched
        Failed, // anything else SQLite says; Reason has its words
    };
    State Now = State::Keeping;
    std::string Reason; // Russian, for the window; empty while keeping
    std::string Notice;
    friend bool operator==(const StoreStatus&, const StoreStatus&) = default;
};

struct HistoryStoreOptions {
    std::string Path; // the database file; its folder is made if missing
    // Raw rows older than this, counted back from the newest kept, are
    // thinned to their minutes.
    std::int64_t RawKeepMs = 7 * kMsPerDay;
    std::int64_t BatchMs = 5000; // one transaction at most this often
    // How long a batch waits for another program (a second monitor) writing
    // the same file before it counts as Locked and is tried again later.
    int BusyTimeoutMs = 2000;
};

// The readings kept on disk, across runs, in one SQLite file (WAL). Append*
// never blocks on the disk: rows are queued and a thread of the store's own
// writes them, one transaction per batch. The reads run on the caller's
// thread on a connection of their own, so they never wait for a batch.
// Every fault leaves the store working in memory-less mode: appends are
// dropped (the window keeps its own session history), Status() says why.
class HistoryStore {
public:
    // Rows queued and not yet written, at most: over a day of one sensor.
    // Past it new rows are dropped until the writer catches up (it falls
    // behind only while the file stays locked).
    static constexpr std::size_t kQueueBound = 100'000;

    using Clock = std::function<std::int64_t()>; // UTC, ms since the epoch; tests inject theirs
    // elapsed: ms since any start, a clock that is never set and counts the
    // time asleep (by default the system's time since boot). Thinning
    // follows it, not clock, from the time the store first looked: a clock
    // stepped ahead while running thins nothing. Give the same as clock for
    // a clock that is known never to step.
    static std::unique_ptr<HistoryStore> Open(
        const HistoryStoreOptions& options, Clock clock = nullptr, Clock elapsed = nullptr);
    virtual ~HistoryStore() = default;

    virtual void Append(std::string_view sensor, std::int64_t timeMs, const StatusReport& report) = 0;
    virtual void AppendAlarm(const StoredAlarm& alarm) = 0;
    // Writes what is queued now and waits for it (at exit, and for tests).
    virtual void Flush() = 0;

    virtual StoreStatus Status() const = 0;

    // Rows from fromMs to toMs, both included, oldest first. An empty sensor
    // means every sensor.
    virtual std::vector<StoredReading> Readings(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) = 0;
    virtual std::vector<StoredMinute> Minutes(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) = 0;
    // Minutes merged into spans of spanMs, each starting at a multiple of
    // spanMs since the epoch (UTC): the spans from the one holding fromMs to
    // the one holding toMs, each with its minutes' figures together and
    // StartMs its start; spans without a minute are left out. For ranges too
    // long to draw minute by minute (a year is 525 600 of them): spans of
    // whole hours are read from hourly figures the store keeps beside the
    // minutes. This default merges Minutes().
    virtual std::vector<StoredMinute> MinuteSpans(
        std::string_view sensor, std::int64_t fromMs, std::int64_t toMs, std::int64_t spanMs);
    virtual std::vector<StoredSettingsChange> SettingsChanges(
        std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) = 0;
    // The last change at or before atMs: the settings in force then (none
    // before any). This default reads every change up to atMs.
    virtual std::optional<StoredSettingsChange> SettingsInForce(std::string_view sensor, std::int64_t atMs);
    virtual std::vector<StoredAlarm> Alarms(std::string_view sensor, std::int64_t fromMs, std::int64_t toMs) = 0;
};

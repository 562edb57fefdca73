#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"
#include "status_report.h"
#include "time_units.h"
#include "timed_reading.h"

// One poll tick's worth of history: the reading shown then and whose it was,
// or a gap. A gap is a time with no sensor held, its Report left zero and
// meaning nothing: HasReading() tells the two apart.
struct HistorySample : TimedReading {
    static constexpr std::uint8_t kNoSensor = 0xFF;

    std::uint8_t Sensor = kNoSensor; // index of the sensor's name, or kNoSensor

    bool HasReading() const noexcept { return Sensor != kNoSensor; }
};

// A point of a line drawn from the history.
struct HistoryPoint {
    std::int64_t TimeMs = 0;
    int Value = 0;
    friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};
using HistorySegment = std::vector<HistoryPoint>;

// A stretch of time, from StartMs to EndMs.
struct HistorySpan {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    friend bool operator==(const HistorySpan&, const HistorySpan&) = default;
};

// A stretch over which the sensor reported the same settings.
struct SettingsRun {
    HistorySpan Span;
    Settings Kept;
};

enum class HistoryChannel { Temperature, Humidity };

// The readings of this session, at most the last 24 hours of them, oldest
// first. Times come from the caller, so nothing here reads a clock.
//
// A missing reading is a gap: either a sample without one (no sensor held)
// or more than kGapAfterMs between two readings (the poll cycle stalled).
class ReadingHistory {
public:
    static constexpr std::int64_t kDefaultSpanMs = kMsPerDay;
    // One tick is a second; a late tick is not yet a missing reading.
    static constexpr std::int64_t kGapAfterMs = 2500;

    explicit ReadingHistory(std::int64_t spanMs = kDefaultSpanMs);

    // A reading from the named sensor (its port id, as SensorStableId
    // gives it). A time earlier than the last sample's means the clock was
    // set back: the samples later than timeMs are dropped, so the history
    // never runs backwards, and the earlier ones stay.
    void Append(std::int64_t timeMs, const StatusReport& report, std::string_view sensor);
    // No reading at this time. Several in a row are kept as one.
    void AppendGap(std::int64_t timeMs);
    void Clear();

    std::int64_t SpanMs() const noexcept { return spanMs_; }
    std::size_t Size() const noexcept { return samples_.size(); }
    bool Empty() const noexcept { return samples_.empty(); }
    const HistorySample& Front() const { return samples_.front(); }
    const HistorySample& Back() const { return samples_.back(); }
    const std::string& SensorName(std::uint8_t index) const;
    // Bytes the samples take, containers included.
    std::size_t MemoryBytes() const noexcept;

    using Samples = std::deque<HistorySample>;
    struct Range {
        Samples::const_iterator Begin;
        Samples::const_iterator End;
        Samples::const_iterator begin() const { return Begin; }
        Samples::const_iterator end() const { return End; }
        std::size_t size() const { return static_cast<std::size_t>(End - Begin); }
    };
    // The samples from fromMs to toMs, both included.
    Range Between(std::int64_t fromMs, std::int64_t toMs) const;
    // The newest reading of the named sensor (empty: of any) among the last
    // kLatestLookBack samples, or null.
    const HistorySample* LatestReading(std::string_view sensor = {}) const;
    // Ten minutes of ticks. With several sensors in turn a sensor's latest
    // lies within a few; one not heard from for this long counts as gone, and
    // the bound keeps a session of another sensor's day from being walked at
    // every draw.
    static constexpr int kLatestLookBack = static_cast<int>(10 * kMsPerMinute / kMsPerSecond);

private:
    std::uint8_t SensorIndex(std::string_view sensor);
    void DropLaterThan(std::int64_t timeMs);
    void DropOld();

    std::int64_t spanMs_;
    Samples samples_;
    std::vector<std::string> sensorNames_;
};

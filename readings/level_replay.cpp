#include "level_replay.h"

#include <optional>

#include "level_output.h"

namespace {
// Whether a reading lies strictly between a switch's thresholds, where the
// switch keeps the state it had: the sensor's rule decides nothing there.
bool InsideBand(std::uint8_t reading, std::uint8_t on, std::uint8_t off) noexcept
{
    return !LevelOutput::Decided(reading, on, off).has_value();
}

// The output was active (the pin at the active level).
bool Active(bool pin, bool actLevel) noexcept
{
    return pin == actLevel;
}

// Whether a reading follows the previous one with no gap between.
class GapWatch {
public:
    bool Joined(std::int64_t timeMs)
    {
        const bool joined = lastMs_ && timeMs > *lastMs_ && timeMs - *lastMs_ <= ReadingHistory::kGapAfterMs;
        lastMs_ = timeMs;
        return joined;
    }

private:
    std::optional<std::int64_t> lastMs_;
};

// Runs the sensor's rule reading after reading, restarted from the real
// output at the first reading and after each gap.
class Replayer {
public:
    // The pin level the rule gives for this reading with these thresholds;
    // joined when no gap lies between it and the reading before.
    bool Step(const TimedReading& reading, const LevelThresholds& t, bool joined)
    {
        const StatusReport& r = reading.Report;
        const std::uint8_t level = t.ActLevel ? 1 : 0;
        if (joined)
            return rule_.Update(r.Temp, r.Hum, t.Ton, t.Toff, t.Hon, t.Hoff, level) != 0;
        // Start over, both switches off as the sensor starts. When that does
        // not explain an active output, a switch inside its band must have
        // been on: feeding a switch its own threshold sets it (the on
        // threshold turns it on, the off one off).
        rule_ = LevelOutput();
        const bool pin = rule_.Update(r.Temp, r.Hum, t.Ton, t.Toff, t.Hon, t.Hoff, level) != 0;
        if (Active(pin, t.ActLevel) || !Active(r.LevelOut, r.ActLevel))
            return pin;
        const bool tempOn = InsideBand(r.Temp, t.Ton, t.Toff);
        const bool humOn = !tempOn && InsideBand(r.Hum, t.Hon, t.Hoff);
        if (!tempOn && !humOn)
            return pin;
        rule_ = LevelOutput();
        rule_.Update(tempOn ? t.Ton : t.Toff, humOn ? t.Hon : t.Hoff, t.Ton, t.Toff, t.Hon, t.Hoff, level);
        return rule_.Update(r.Temp, r.Hum, t.Ton, t.Toff, t.Hon, t.Hoff, level) != 0;
    }

private:
    LevelOutput rule_;
};

// Bands of readings where a condition held, as ReadingHistory::LevelBands
// draws the output's: from the first such reading to the next reading, or to
// the last such one where a gap follows.
class SpanBuilder {
public:
    void Add(std::int64_t timeMs, bool in, bool joined)
    {
        if (!joined)
            Close();
        if (open_)
            open_->EndMs = timeMs;
        if (!in)
            Close();
        else if (!open_)
            open_ = HistorySpan{timeMs, timeMs};
    }
    std::vector<HistorySpan> Take()
    {
        Close();
        return std::move(spans_);
    }

private:
    void Close()
    {
        if (open_)
            spans_.push_back(*open_);
        open_.reset();
    }
    std::vector<HistorySpan> spans_;
    std::optional<HistorySpan> open_;
};

} // namespace

LevelReplay ReplayThresholds(
    std::span<const TimedReading> readings, const LevelThresholds& thresholds, std::int64_t fromMs, std::int64_t toMs)
{
    Replayer replayer;
    LevelStatsBuilder stats(fromMs, toMs);
    SpanBuilder spans;
    GapWatch gaps;
    for (const TimedReading& reading : readings) {
        const bool joined = gaps.Joined(reading.TimeMs);
        const bool on = replayer.Step(reading, thresholds, joined);
        stats.Add(reading.TimeMs, on);
        if (reading.TimeMs >= fromMs && reading.TimeMs <= toMs)
            spans.Add(reading.TimeMs, on, joined);
    }
    return {spans.Take(), stats.Stats()};
}

ReplayCheck CheckReplay(std::span<const TimedReading> readings, std::int64_t fromMs, std::int64_t toMs)
{
    ReplayCheck check;
    Replayer replayer;
    SpanBuilder spans;
    GapWatch gaps;
    for (const TimedReading& reading : readings) {
        const bool joined = gaps.Joined(reading.TimeMs);
        const bool on = replayer.Step(reading, LevelThresholds::Of(reading.Report.KeptSettings()), joined);
        if (reading.TimeMs < fromMs || reading.TimeMs > toMs)
            continue;
        const bool differs = on != reading.Report.LevelOut;
        ++check.Readings;
        if (differs)
            ++check.DisagreeingReadings;
        spans.Add(reading.TimeMs, differs, joined);
    }
    check.Disagreements = spans.Take();
    return check;
}

/*
 * Computes how the LEVEL output behaved, from reported states and from per-minute aggregates.
 * LevelStatsBuilder takes states oldest first, credits the time between joined readings to the
 * earlier state, and counts switches and complete runs. LevelStats turns those sums into shares,
 * rates and means. DailyDuty buckets minutes into caller-given days, and FirstReadMs finds where
 * counted time begins.
 */
#include "level_stats.h"

#include <algorithm>
#include <cmath>

#include "reading_history.h"
#include "time_units.h"

namespace {
constexpr double kMsPerHourAsDouble = static_cast<double>(kMsPerHour);

std::optional<double> MeanOf(std::int64_t totalMs, int count)
{
    if (count <= 0)
        return std::nullopt;
    return static_cast<double>(totalMs) / count;
}
} // namespace

std::optional<double> LevelStats::OnShare() const noexcept
{
    if (ReadMs() <= 0)
        return std::nullopt;
    return static_cast<double>(OnMs) / static_cast<double>(ReadMs());
}

std::optional<double> LevelStats::SwitchesPerHour() const noexcept
{
    if (ReadMs() <= 0)
        return std::nullopt;
    // For example, 3 switches over 1 800 000 ms read give 6 per hour.
    return Switches * kMsPerHourAsDouble / static_cast<double>(ReadMs());
}

std::optional<double> LevelStats::MeanOnMs() const noexcept
{
    return MeanOf(OnRunsMs, OnRuns);
}

std::optional<double> LevelStats::MeanOffMs() const noexcept
{
    return MeanOf(OffRunsMs, OffRuns);
}

void LevelStatsBuilder::Add(std::int64_t timeMs, bool on) noexcept
{
    // A time not later than the last, or more than kGapAfterMs after it, is a gap. No time is
    // credited, and the running run loses its start, so it never counts as complete.
    const bool joined = hasLast_ && timeMs > lastMs_ && timeMs - lastMs_ <= ReadingHistory::kGapAfterMs;
    if (!joined) {
        runStartMs_.reset();
    } else {
        // Only the overlap with the range counts. For example, with range 1000..2000 and joined
        // readings at 500 (off) and 1500, 500 ms is counted as off.
        const std::int64_t from = std::max(lastMs_, fromMs_);
        const std::int64_t to = std::min(timeMs, toMs_);
        if (to > from)
            (lastOn_ ? stats_.OnMs : stats_.OffMs) += to - from;
        if (on != lastOn_) {
            // A switch outside the range is not counted and leaves no run start, so the run it
            // begins stays incomplete.
            if (timeMs >= fromMs_ && timeMs <= toMs_) {
                ++stats_.Switches;
                if (runStartMs_) {
                    const std::int64_t length = timeMs - *runStartMs_;
                    if (lastOn_) {
                        ++stats_.OnRuns;
                        stats_.OnRunsMs += length;
                    } else {
                        ++stats_.OffRuns;
                        stats_.OffRunsMs += length;
                    }
                }
                runStartMs_ = timeMs;
            } else {
                runStartMs_.reset();
            }
        }
    }
    hasLast_ = true;
    lastMs_ = timeMs;
    lastOn_ = on;
}

LevelStats LevelStatsOf(std::span<const TimedReading> readings, std::int64_t fromMs, std::int64_t toMs)
{
    LevelStatsBuilder builder(fromMs, toMs);
    for (const TimedReading& reading : readings)
        builder.Add(reading.TimeMs, reading.Report.LevelOut);
    return builder.Stats();
}

std::vector<DayDuty> DailyDuty(std::span<const LevelMinute> minutes, std::span<const std::int64_t> dayStarts)
{
    std::vector<DayDuty> days;
    if (dayStarts.size() < 2)
        return days;
    std::vector<double> onSamples;
    for (std::size_t i = 0; i + 1 < dayStarts.size(); ++i) {
        days.push_back({dayStarts[i], dayStarts[i + 1], 0, 0, std::nullopt});
        onSamples.push_back(0);
    }
    for (const LevelMinute& minute : minutes) {
        // The negated test also drops NaN shares.
        if (minute.Samples <= 0 || !(minute.OnShare >= 0 && minute.OnShare <= 1))
            continue;
        // The day whose start is the last one not after the minute's.
        const auto next = std::upper_bound(dayStarts.begin(), dayStarts.end(), minute.StartMs);
        if (next == dayStarts.begin() || next == dayStarts.end())
            continue;
        const auto day = static_cast<std::size_t>(next - dayStarts.begin() - 1);
        ++days[day].MinutesRead;
        days[day].Samples += minute.Samples;
        onSamples[day] += minute.OnShare * minute.Samples;
    }
    for (std::size_t i = 0; i < days.size(); ++i)
        if (days[i].Samples > 0)
            days[i].OnShare = onSamples[i] / static_cast<double>(days[i].Samples);
    return days;
}

std::optional<std::int64_t> FirstReadMs(std::span<const TimedReading> readings, std::int64_t fromMs, std::int64_t toMs)
{
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const std::int64_t startMs = readings[i - 1].TimeMs;
        const std::int64_t endMs = readings[i].TimeMs;
        const bool joined = endMs > startMs && endMs - startMs <= ReadingHistory::kGapAfterMs;
        // The first joined pair that overlaps the range gives its start, raised to fromMs.
        if (joined && endMs > fromMs && startMs < toMs)
            return std::max(startMs, fromMs);
    }
    return std::nullopt;
}

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "timed_reading.h"

// How the LEVEL output worked over a range: "on" is the output's pin as the
// sensor reports it (LevelOut), the same the lamp and the history's bands
// show.
//
// Time counts only between two readings no more than kGapAfterMs apart, and
// in the earlier one's state; the rest of the range (gaps, before the first
// reading, after the last) was not read and is neither on nor off. A switch
// is a change of state between two such readings, at the later one's time.
// A run (a stretch on or off) is complete when a switch inside the range
// began it and another ended it with no gap between; the runs cut by a gap
// or by the range's ends (the output already on at the start) count in the
// times but not in the mean durations, whose length is unknown.
struct LevelStats {
    std::int64_t OnMs = 0;
    std::int64_t OffMs = 0;
    int Switches = 0;
    int OnRuns = 0; // complete runs on, and their total length
    std::int64_t OnRunsMs = 0;
    int OffRuns = 0;
    std::int64_t OffRunsMs = 0;

    std::int64_t ReadMs() const noexcept { return OnMs + OffMs; }
    // The share of the time read that the output was on, 0..1.
    std::optional<double> OnShare() const noexcept;
    // Switches per hour read.
    std::optional<double> SwitchesPerHour() const noexcept;
    std::optional<double> MeanOnMs() const noexcept;
    std::optional<double> MeanOffMs() const noexcept;

    friend bool operator==(const LevelStats&, const LevelStats&) = default;
};

// Builds LevelStats for the range fromMs..toMs (both included) from the
// output's states fed oldest first. States outside the range may be fed:
// the time between them and a reading inside is clipped to the range. A time
// not later than the previous one breaks the walk as a gap does.
class LevelStatsBuilder {
public:
    LevelStatsBuilder(std::int64_t fromMs, std::int64_t toMs) noexcept : fromMs_(fromMs), toMs_(toMs) { }

    void Add(std::int64_t timeMs, bool on) noexcept;
    const LevelStats& Stats() const noexcept { return stats_; }

private:
    std::int64_t fromMs_;
    std::int64_t toMs_;
    bool hasLast_ = false;
    std::int64_t lastMs_ = 0;
    bool lastOn_ = false;
    std::optional<std::int64_t> runStartMs_; // the running run began with a switch seen in the range
    LevelStats stats_;
};

// The statistics of the reported output over fromMs..toMs.
LevelStats LevelStatsOf(std::span<const TimedReading> readings, std::int64_t fromMs, std::int64_t toMs);
// The first moment of fromMs..toMs that LevelStats counts: where the first
// two readings no more than kGapAfterMs apart begin (a lone reading before a
// gap counts no time), or none when no time is read.
std::optional<std::int64_t> FirstReadMs(std::span<const TimedReading> readings, std::int64_t fromMs, std::int64_t toMs);

// A minute as the history store keeps it, the fields the duty cycle needs.
struct LevelMinute {
    std::int64_t StartMs = 0; // the minute's first millisecond, UTC
    int Samples = 0; // readings in the minute
    double OnShare = 0; // the share of them with the output on, 0..1
};

// The output's duty cycle over one day.
struct DayDuty {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0; // the next day's start
    int MinutesRead = 0; // minutes with at least one reading
    std::int64_t Samples = 0;
    std::optional<double> OnShare; // none when nothing was read that day

    friend bool operator==(const DayDuty&, const DayDuty&) = default;
};

// The duty cycle per day from per-minute aggregates. dayStarts holds the
// days' boundaries, ascending (N days take N + 1: the caller's local
// midnights, so days follow the user's calendar and its clock changes). A
// day's share weighs each minute by its readings. Minutes outside every day,
// without readings or with a share outside 0..1 are left out.
std::vector<DayDuty> DailyDuty(std::span<const LevelMinute> minutes, std::span<const std::int64_t> dayStarts);

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "history_parts.h"
#include "level_stats.h"

// The LEVEL output's work over a stretch of time, as the history window says
// it and its CSV writes it. From the readings every figure; from kept minutes
// (FromMinutes) only the share of time on, the switches and the runs being
// lost in a minute's figures.
struct LevelFigures {
    bool FromMinutes = false;
    std::int64_t ReadMs = 0; // the time read (from minutes: whole minutes read)
    std::optional<double> OnShare; // 0..1
    std::optional<double> SwitchesPerHour;
    std::optional<double> MeanOnMs;
    std::optional<double> MeanOffMs;
};

// From the readings of `sensor` (empty: every reading) between fromMs and
// toMs. `readings` reach ReadingHistory::kGapAfterMs before fromMs: the
// reading just before the range tells the state it begins in.
LevelFigures LevelFiguresOfReadings(
    const HistoryParts& readings, const std::string& sensor, std::int64_t fromMs, std::int64_t toMs);
// From minutes (or longer spans) starting between fromMs and toMs.
LevelFigures LevelFiguresOfMinutes(std::span<const LevelMinute> minutes, std::int64_t fromMs, std::int64_t toMs);
LevelFigures LevelFiguresOfDay(const DayDuty& day);

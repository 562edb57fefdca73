#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "history_store.h"
#include "level_stats.h"
#include "time_units.h"

// One column of the chart over days: the minutes kept for it, folded into
// the lowest, the mean and the highest of each quantity and the share of the
// time the LEVEL output was on.
struct MinuteColumn {
    std::int64_t TimeMs = 0; // where the column's point stands: the middle of its minutes
    std::int64_t StartMs = 0; // its first minute's start
    std::int64_t EndMs = 0; // its last minute's end
    int TempMin = 0, TempMax = 0;
    double TempMean = 0;
    int HumMin = 0, HumMax = 0;
    double HumMean = 0;
    double LevelOnShare = 0;
};
// A stretch of columns without a gap between them.
using MinuteStretch = std::vector<MinuteColumn>;

// Folds the kept minutes of fromMs..toMs (oldest first) into at most
// `columns` columns. A stretch breaks where minutes are missing for longer
// than a column (the program was not running): shorter gaps are too narrow
// to see. Means are weighted by the minutes' readings. `spanMs` is how long
// each of `minutes` is: a minute, or an hour for the store's hourly spans.
std::vector<MinuteStretch> FoldMinutes(const std::vector<StoredMinute>& minutes, std::int64_t fromMs, std::int64_t toMs,
    int columns, std::int64_t spanMs = kMsPerMinute);

// The store's minutes as the LEVEL output's duty cycle and figures take them.
std::vector<LevelMinute> LevelMinutesOf(std::span<const StoredMinute> minutes);

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_figures.h"

// The LEVEL output's work over the saved range, written as a file of its own
// beside the readings' or minutes' CSV, so each file stays one table. One row
// for the whole range ("range"), then one per local day of it ("day", the
// first and last cut by the range). Columns: period, start_utc, end_utc,
// sensor, source ("readings" or "minutes"), read_s (the time read, seconds),
// on_share (0..1), switches_per_hour, mean_on_s, mean_off_s; a figure not
// known is empty. A point for the decimal sign whatever the locale.
extern const char* const kLevelCsvHeader;

struct LevelCsvRow {
    bool WholeRange = false; // else a day
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    LevelFigures Figures;
};

std::string LevelCsv(const std::string& sensor, const std::vector<LevelCsvRow>& rows);

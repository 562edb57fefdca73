#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "history_store.h"
#include "level_stats.h"
#include "reading_history.h"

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

// From the readings of `sensor` (empty: every reading) between fromMs and toMs.
LevelFigures LevelFiguresOfReadings(
    const ReadingHistory& history, const std::string& sensor, std::int64_t fromMs, std::int64_t toMs);
// From minutes (or longer spans) starting between fromMs and toMs.
LevelFigures LevelFiguresOfMinutes(std::span<const StoredMinute> minutes, std::int64_t fromMs, std::int64_t toMs);
LevelFigures LevelFiguresOfDay(const DayDuty& day);

// The store's minutes as the duty cycle takes them.
std::vector<LevelMinute> LevelMinutesOf(std::span<const StoredMinute> minutes);

// The local midnights bounding `days` days, the last of them the day holding
// lastMs: days + 1 times, ascending, following the zone's clock changes.
std::vector<std::int64_t> LocalDayStarts(std::int64_t lastMs, int days);
// The local midnights inside fromMs..toMs, with fromMs first and toMs last:
// the range cut at each day's start.
std::vector<std::int64_t> LocalDayCuts(std::int64_t fromMs, std::int64_t toMs);

// One line for the window, Russian, numbers in the user's locale, "—" for a
// figure not known.
QString LevelFiguresText(const LevelFigures& figures);
// A duration as the window says it: "45 с", "12 мин", "2 ч 05 мин".
QString LevelDurationText(double ms);

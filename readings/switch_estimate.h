#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "reading_history.h"
#include "time_units.h"
#include "timed_reading.h"

// When the LEVEL output will switch next, from the recent slope of the value
// it follows.
struct SwitchEstimate {
    std::int64_t AtMs = 0; // UTC; nowMs when the value is past the threshold already
    bool TurnsOn = false; // the pin goes to 1 (as LevelOut reports it)
    HistoryChannel Follows = HistoryChannel::Temperature;

    friend bool operator==(const SwitchEstimate&, const SwitchEstimate&) = default;
};

struct SwitchEstimateOptions {
    std::int64_t WindowMs = 5 * kMsPerMinute; // the slope is fitted over this much of the latest readings
    int MinReadings = 30; // fewer in the window: no estimate
    std::int64_t HorizonMs = 12 * kMsPerHour; // an estimate further off is no estimate
};

// The next switch of the output given the readings up to nowMs, oldest
// first. Each channel's switch state comes from running the latest readings
// without a gap through the sensor's own rule (LevelOutput), one channel at a
// time; the value's slope is a least-squares line over the window, its value
// now that line's. None when the last reading is older than kGapAfterMs, the
// window is short of readings, the channels' states do not explain the
// output's, or the value that must move is flat (its slope less than three
// standard errors from zero) or moving away from its threshold. Active, the
// output goes inactive when every switch that is on has turned off (the
// latest of them); inactive, when the first switch turns on.
std::optional<SwitchEstimate> EstimateNextSwitch(
    std::span<const TimedReading> readings, std::int64_t nowMs, const SwitchEstimateOptions& options = {});

// "выключится примерно через 6 мин" (or "включится …", hours beyond two).
std::string SwitchEstimateText(const SwitchEstimate& estimate, std::int64_t nowMs);

// The estimate from the session's history: the latest readings of the
// sensor read last, up to nowMs.
std::optional<SwitchEstimate> EstimateNextSwitch(
    const ReadingHistory& history, std::int64_t nowMs, const SwitchEstimateOptions& options = {});

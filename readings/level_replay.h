#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "level_stats.h"
#include "reading_history.h"
#include "settings.h"
#include "timed_reading.h"

// The four switching thresholds and the polarity of the LEVEL output.
struct LevelThresholds {
    std::uint8_t Ton = 0;
    std::uint8_t Toff = 0;
    std::uint8_t Hon = 0;
    std::uint8_t Hoff = 0;
    bool ActLevel = false;

    static LevelThresholds Of(const Settings& settings) noexcept
    {
        return {settings.Ton, settings.Toff, settings.Hon, settings.Hoff, settings.ActLevel};
    }
    friend bool operator==(const LevelThresholds&, const LevelThresholds&) = default;
};

// Where the output would have been on, and how it would have worked.
struct LevelReplay {
    std::vector<HistorySpan> OnSpans; // drawn as ReadingHistory::LevelBands draws the real ones
    LevelStats Stats;
};

// Runs the readings (oldest first) through the sensor's own switching rule
// (LevelOutput) with these thresholds, as if the sensor had kept them, and
// gives the would-be output over fromMs..toMs. Readings before fromMs may be
// fed to settle the rule's state.
//
// Inside its hysteresis band a switch keeps a state no reading shows, so at
// the first reading and after every gap the replay starts from what the
// output really did then: both switches off, as the sensor starts, unless the
// output was active and that does not explain it; then the first channel
// (temperature, then humidity) whose reading lies inside its band starts on.
LevelReplay ReplayThresholds(
    std::span<const TimedReading> readings, const LevelThresholds& thresholds, std::int64_t fromMs, std::int64_t toMs);

// Where the replay of the sensor's own settings (each reading's, so a change
// of settings inside the range is followed) disagrees with what the output
// did: another rule in the device, or a reading missed where a threshold was
// touched.
struct ReplayCheck {
    std::vector<HistorySpan> Disagreements; // from the first reading that disagrees to the next that agrees
    int DisagreeingReadings = 0;
    int Readings = 0; // readings inside the range

    bool Agrees() const noexcept { return Disagreements.empty(); }
};
ReplayCheck CheckReplay(std::span<const TimedReading> readings, std::int64_t fromMs, std::int64_t toMs);

#pragma once

// Readings for the LEVEL output's tests, written as one character a second.

#include <cstdint>
#include <string_view>
#include <vector>

#include "timed_reading.h"

namespace level_test {
// 2026-01-01 12:00 UTC: far from the epoch, so a time taken for a duration shows.
constexpr std::int64_t kT0 = 1'767'268'800'000;

inline std::int64_t At(double seconds)
{
    return kT0 + static_cast<std::int64_t>(seconds * 1000);
}

// One reading a second from kT0: '1' the output on, '0' off, '.' none.
inline std::vector<TimedReading> Pattern(std::string_view states)
{
    std::vector<TimedReading> readings;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] == '.')
            continue;
        TimedReading reading;
        reading.TimeMs = At(static_cast<double>(i));
        reading.Report.Temp = 21;
        reading.Report.Hum = 47;
        reading.Report.LevelOut = states[i] == '1';
        reading.Report.ActLevel = true;
        readings.push_back(reading);
    }
    return readings;
}
} // namespace level_test

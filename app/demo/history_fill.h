#pragma once

#include <cstdint>
#include <string_view>

#include "status_report.h"

class ReadingHistory;

// Gives the demo a past: `minutes` of made-up readings a second apart, ending
// at endMs with the sensor's current readings, drifting as ReadingDrift moves
// the live ones and switching the LEVEL output by the sensor's own rule. With
// `flaky` the sensor is away 5 s in every 30 s, as FlakyConnection makes it,
// and two minutes in every twenty.
void FillDemoHistory(ReadingHistory& history, const StatusReport& now, int minutes, bool flaky, std::int64_t endMs,
    std::string_view sensor);

#pragma once

#include <cstdint>
#include <vector>

// The local calendar's days, from the zone the C library is set to (TZ):
// where the LEVEL output's days begin and end. A midnight that a clock change
// skips falls at the first valid time after it.

// The local midnights bounding `days` days, the last of them the day holding
// lastMs: days + 1 times, ascending, following the zone's clock changes.
std::vector<std::int64_t> LocalDayStarts(std::int64_t lastMs, int days);
// The local midnights inside fromMs..toMs, with fromMs first and toMs last:
// the range cut at each day's start.
std::vector<std::int64_t> LocalDayCuts(std::int64_t fromMs, std::int64_t toMs);

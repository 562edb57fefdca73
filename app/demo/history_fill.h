#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "status_report.h"

class HistoryStore;
class ReadingHistory;

// Gives the demo a past: `minutes` of made-up readings ending at endMs with
// the sensor's current readings, drifting as ReadingDrift moves the live
// ones and switching the LEVEL output by the sensor's own rule. With `flaky`
// the sensor is away 5 s in every 30 s, as FlakyConnection makes it, and two
// minutes in every twenty.

// Each reading, oldest first, `stepSeconds(timeMs)` apart; `report` is null
// for a second the sensor was away.
using DemoReadingSink = std::function<void(std::int64_t timeMs, const StatusReport* report)>;
void FillDemoReadings(const StatusReport& now, int minutes, bool flaky, std::int64_t endMs,
    const std::function<int(std::int64_t timeMs)>& stepSeconds, const DemoReadingSink& sink);

// A reading a second into the session's history.
void FillDemoHistory(ReadingHistory& history, const StatusReport& now, int minutes, bool flaky, std::int64_t endMs,
    std::string_view sensor);

// Into a store, in one go, flushed: a reading a second over the last
// `rawKeepMs` (as the monitor keeps them) and one every 10 s before, which
// the store folds into minutes all the same. `storeNow` is the store's clock:
// it is moved along with the readings, so each is written as if new and the
// older ones are thinned into minutes as the monitor's would have been; it is
// left at zero (the real time) when done.
void FillDemoStore(HistoryStore& store, std::atomic<std::int64_t>& storeNow, std::int64_t rawKeepMs,
    const StatusReport& now, int minutes, bool flaky, std::int64_t endMs, std::string_view sensor);

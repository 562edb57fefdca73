#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history_range.h"
#include "time_units.h"
#include "timed_reading.h"

class HistoryStore;
class HistoryThresholdPanel;
class HistoryWorker;
class HistorySource;

// Feeds the threshold panel what it replays and starts from: the shown
// range's readings (up to its last 30 days) and the sensor's settings.
class HistoryReplayFeed {
public:
    // Readings before the range fed to settle the sensor's rule.
    static constexpr std::int64_t kSettleMs = 10 * kMsPerMinute;
    // Over days the store's rows are read again at most this often while
    // the range follows the clock.
    static constexpr std::int64_t kRefetchMs = kMsPerMinute;

    // `store` (null: none) and `worker` (null: the store read at once) must
    // outlive the feed. The store's rows, a week of them some 600 000, are
    // read on the worker and go to the panel when they come.
    HistoryReplayFeed(HistoryStore* store, HistoryWorker* worker) noexcept : store_(store), worker_(worker) { }

    // The range fromMs..toMs of `sensor` (empty: every one), up to a day
    // from the source's readings (the session's joined with the kept ones);
    // `fromStore` reads the store's rows instead, for longer ranges. The
    // session's latest reading of the sensor gives the settings, and whether
    // the sensor is read now.
    void Feed(HistoryThresholdPanel& panel, const HistorySource& source, const std::string& sensor, bool fromStore,
        std::int64_t nowMs, std::int64_t fromMs, std::int64_t toMs);
    // The next Feed reads afresh; the rows held are let go, and those being
    // read are dropped.
    void Invalidate();

private:
    using Rows = std::shared_ptr<const std::vector<TimedReading>>;

    HistoryStore* store_;
    HistoryWorker* worker_;
    std::optional<HistoryRange> fetched_; // the store's rows asked for
    Rows rows_; // the store's rows read for the range, the newest come
};

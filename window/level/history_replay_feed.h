#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "timed_report.h"

class HistoryStore;
class HistoryThresholdPanel;
class HistoryWorker;
class ReadingHistory;

// Feeds the threshold panel what it replays and starts from: the shown
// range's readings (up to its last 30 days) and the sensor's settings.
class HistoryReplayFeed {
public:
    // Readings before the range fed to settle the sensor's rule.
    static constexpr std::int64_t kSettleMs = 10 * 60 * 1000;
    // Over days the store's rows are read again at most this often while
    // the range follows the clock.
    static constexpr std::int64_t kRefetchMs = 60 * 1000;

    // `store` (null: none) and `worker` (null: the store read at once) must
    // outlive the feed. The store's rows, a week of them some 600 000, are
    // read on the worker and go to the panel when they come.
    HistoryReplayFeed(HistoryStore* store, HistoryWorker* worker) noexcept : store_(store), worker_(worker) { }

    // The range fromMs..toMs of `sensor` (empty: every one). `shown` holds
    // the drawn readings up to a day (the session's joined with the kept
    // ones); `fromStore` reads the store's rows instead, for longer ranges.
    // `session` is this session's history: its latest reading of the sensor
    // gives the settings, and whether the sensor is read now.
    void Feed(HistoryThresholdPanel& panel, const ReadingHistory& shown, const ReadingHistory& session,
        const std::string& sensor, bool fromStore, std::int64_t nowMs, std::int64_t fromMs, std::int64_t toMs);
    // The next Feed reads afresh; the rows held are let go, and those being
    // read are dropped.
    void Invalidate();

private:
    using Rows = std::shared_ptr<const std::vector<TimedReport>>;

    HistoryStore* store_;
    HistoryWorker* worker_;
    bool fetched_ = false;
    std::string sensor_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    Rows rows_; // the store's rows read for the range, the newest come
};

#include "history_replay_feed.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "history_store.h"
#include "history_threshold_panel.h"
#include "level_replay.h"
#include "reading_history.h"
#include "timed_report.h"

namespace {
// How far back from the newest sample to look for the sensor's settings.
constexpr int kSettingsLookBack = 600;

struct Latest {
    std::optional<LevelThresholds> Thresholds;
    bool Now = false; // the newest sample, read within a tick's lateness of now
};

Latest LatestOf(const ReadingHistory& session, const std::string& sensor, std::int64_t nowMs)
{
    Latest latest;
    if (session.Empty())
        return latest;
    const ReadingHistory::Range all = session.Between(session.Front().TimeMs, session.Back().TimeMs);
    int looked = 0;
    for (auto it = all.End; it != all.Begin && looked < kSettingsLookBack; ++looked) {
        --it;
        if (!it->HasReading() || (!sensor.empty() && session.SensorName(it->Sensor) != sensor))
            continue;
        latest.Thresholds = LevelThresholds::Of(it->Report.KeptSettings());
        latest.Now = it + 1 == all.End && nowMs - it->TimeMs <= ReadingHistory::kGapAfterMs;
        break;
    }
    return latest;
}
} // namespace

void HistoryReplayFeed::Feed(HistoryThresholdPanel& panel, const ReadingHistory& shown, const ReadingHistory& session,
    const std::string& sensor, bool fromStore, std::int64_t nowMs, std::int64_t fromMs, std::int64_t toMs)
{
    const std::int64_t replayFromMs = std::max(fromMs, toMs - HistoryThresholdPanel::kMaxReplayMs);
    const bool cut = replayFromMs > fromMs;
    std::optional<std::vector<TimedReport>> readings; // none: the panel's stay
    if (fromStore && store_) {
        // A week of raw rows is some 600 000: read when the range moves, and
        // while it follows the clock once a minute, not at every draw.
        const bool refetch =
            !fetched_ || sensor != sensor_ || replayFromMs < fromMs_ || toMs < toMs_ || toMs - toMs_ >= kRefetchMs;
        if (refetch) {
            const std::int64_t wantFromMs = replayFromMs - kSettleMs;
            // Moving on with the clock: only the rows kept since the newest
            // held (the store writes in batches, so not since the last
            // fetch's end), and those now before the range dropped.
            const bool onward = fetched_ && sensor == sensor_ && replayFromMs >= fromMs_ && toMs >= toMs_;
            if (!onward)
                rows_.clear();
            const std::int64_t readFromMs = onward && !rows_.empty() ? rows_.back().TimeMs + 1 : wantFromMs;
            for (const StoredReading& row : store_->Readings(sensor, readFromMs, toMs))
                rows_.push_back({row.TimeMs, row.Report});
            rows_.erase(rows_.begin(), std::find_if(rows_.begin(), rows_.end(), [wantFromMs](const TimedReport& r) {
                return r.TimeMs >= wantFromMs;
            }));
            readings = rows_;
            fetched_ = true;
            sensor_ = sensor;
            fromMs_ = replayFromMs;
            toMs_ = toMs;
        }
    } else {
        // Up to a day: the drawn readings, taken again at every draw.
        fetched_ = false;
        rows_.clear();
        readings.emplace();
        const ReadingHistory::Range range = shown.Between(replayFromMs - kSettleMs, toMs);
        readings->reserve(range.size());
        for (const HistorySample& sample : range) {
            if (sample.HasReading() && (sensor.empty() || shown.SensorName(sample.Sensor) == sensor))
                readings->push_back({sample.TimeMs, sample.Report});
        }
    }
    // The settings first, so the readings are replayed once with them.
    const Latest latest = LatestOf(session, sensor, nowMs);
    if (latest.Thresholds)
        panel.SetSensor(latest.Thresholds, latest.Now);
    else if (readings && !readings->empty())
        panel.SetSensor(LevelThresholds::Of(readings->back().Report.KeptSettings()), false);
    if (readings)
        panel.SetReadings(std::move(*readings), replayFromMs, toMs, cut);
}

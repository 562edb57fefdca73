#include "history_replay_feed.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "history_source.h"
#include "history_store.h"
#include "history_threshold_panel.h"
#include "history_worker.h"
#include "level_replay.h"
#include "reading_history.h"
#include "timed_reading.h"

namespace {
// The store's rows read at once: two hours of a reading a second.
constexpr std::int64_t kReadSliceMs = 2 * kMsPerHour;

struct Latest {
    std::optional<LevelThresholds> Thresholds;
    bool Now = false; // the newest sample, read within a tick's lateness of now
};

// A sensor not heard from within the session's look-back has no settings to
// start the panel from: the kept rows give them instead.
Latest LatestOf(const ReadingHistory& session, const std::string& sensor, std::int64_t nowMs)
{
    Latest latest;
    const HistorySample* sample = session.LatestReading(sensor);
    if (!sample)
        return latest;
    latest.Thresholds = LevelThresholds::Of(sample->Report.KeptSettings());
    latest.Now = sample == &session.Back() && nowMs - sample->TimeMs <= ReadingHistory::kGapAfterMs;
    return latest;
}
} // namespace

void HistoryReplayFeed::Invalidate()
{
    fetched_.reset();
    rows_.reset();
    if (worker_)
        worker_->Drop(HistoryWorker::Kind::Feed);
}

void HistoryReplayFeed::Feed(HistoryThresholdPanel& panel, const HistorySource& source, const std::string& sensor,
    bool fromStore, std::int64_t nowMs, std::int64_t fromMs, std::int64_t toMs)
{
    const ReadingHistory& session = source.Session();
    const std::int64_t replayFromMs = std::max(fromMs, toMs - HistoryThresholdPanel::kMaxReplayMs);
    const bool cut = replayFromMs > fromMs;
    // The settings first, so the readings are replayed once with them.
    const Latest latest = LatestOf(session, sensor, nowMs);
    if (latest.Thresholds)
        panel.SetSensor(latest.Thresholds, latest.Now);
    if (fromStore && store_) {
        // A week of raw rows is some 600 000: read when the range moves, and
        // while it follows the clock once a minute, not at every draw.
        const HistoryRange wanted{sensor, replayFromMs, toMs, HistoryResolution::Readings};
        // Moving on with the clock: only the rows kept since the newest
        // held (the store writes in batches, so not since the last fetch's
        // end), and those now before the range dropped.
        const bool onward = fetched_ && wanted.MovedOnFrom(*fetched_);
        if (onward && toMs - fetched_->ToMs < kRefetchMs)
            return;
        const std::int64_t wantFromMs = replayFromMs - kSettleMs;
        const Rows held = onward ? rows_ : nullptr;
        fetched_ = wanted;
        const auto read = [store = store_, held, sensor, wantFromMs, toMs] {
            auto rows = std::make_shared<std::vector<TimedReading>>();
            std::int64_t readFromMs = wantFromMs;
            if (held && !held->empty()) {
                readFromMs = held->back().TimeMs + 1;
                const auto kept = std::find_if(
                    held->begin(), held->end(), [wantFromMs](const TimedReading& r) { return r.TimeMs >= wantFromMs; });
                rows->assign(kept, held->end());
            }
            // A slice at a time: the store reads under one lock, and the
            // window's own reads (alarms, settings, minutes) wait behind
            // each, not behind the whole week.
            for (std::int64_t sliceMs = readFromMs; sliceMs <= toMs; sliceMs += kReadSliceMs) {
                for (const StoredReading& row :
                    store->Readings(sensor, sliceMs, std::min(toMs, sliceMs + kReadSliceMs - 1)))
                    rows->push_back(row); // the timed reading, without its sensor
            }
            return Rows(std::move(rows));
        };
        const auto take = [this, &panel, byLatest = latest.Thresholds.has_value(), replayFromMs, toMs, cut](Rows rows) {
            rows_ = rows;
            if (!byLatest && !rows->empty())
                panel.SetSensor(LevelThresholds::Of(rows->back().Report.KeptSettings()), false);
            panel.SetReadings(std::move(rows), replayFromMs, toMs, cut);
        };
        if (!worker_) {
            take(read());
            return;
        }
        worker_->Post(HistoryWorker::Kind::Feed, [read, take] {
            Rows rows = read();
            return [take, rows] { take(rows); };
        });
        return;
    }
    // Up to a day: the drawn readings, taken again at every draw.
    if (fetched_)
        Invalidate();
    auto readings = std::make_shared<std::vector<TimedReading>>();
    const HistoryParts shown = source.Readings(replayFromMs - kSettleMs, toMs);
    readings->reserve(shown.Size());
    for (const HistoryParts::Part& part : shown.Parts()) {
        for (const HistorySample& sample : part.Samples) {
            if (sample.HasReading() && (sensor.empty() || part.Owner->SensorName(sample.Sensor) == sensor))
                readings->push_back({sample.TimeMs, sample.Report});
        }
    }
    if (!latest.Thresholds && !readings->empty())
        panel.SetSensor(LevelThresholds::Of(readings->back().Report.KeptSettings()), false);
    panel.SetReadings(std::move(readings), replayFromMs, toMs, cut);
}

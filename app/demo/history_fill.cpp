#include "history_fill.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "demo/flaky_connection.h"
#include "demo/reading_drift.h"
#include "history_store.h"
#include "level_output.h"
#include "reading_history.h"
#include "time_units.h"

namespace {
// Five seconds away are less than a pixel of an hour's chart; a longer
// outage now and then shows what a gap looks like at every range.
constexpr std::int64_t kLongOutageEveryMs = 20 * kMsPerMinute;
constexpr std::int64_t kLongOutageMs = 2 * kMsPerMinute;
// Readings between flushes: well under the store's queue bound, past which
// it drops rows.
constexpr int kFlushEvery = 50'000;
constexpr int kOldStepSeconds = 10;
} // namespace

void FillDemoReadings(const StatusReport& now, int minutes, bool flaky, std::int64_t endMs,
    const std::function<int(std::int64_t timeMs)>& stepSeconds, const DemoReadingSink& sink)
{
    if (minutes <= 0)
        return;
    const std::int64_t startMs = endMs - minutes * kMsPerMinute;
    std::vector<std::int64_t> times;
    for (std::int64_t t = startMs; t < endMs; t += kMsPerSecond * std::max(1, stepSeconds(t)))
        times.push_back(t);
    // A random walk read backwards is a random walk too: walk back from the
    // readings of now, so the past joins the live line.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> readings(times.size());
    std::uint8_t temp = now.Temp;
    std::uint8_t hum = now.Hum;
    for (std::size_t k = times.size(); k-- > 0;) {
        ReadingDrift::Walk(temp, hum);
        readings[k] = {temp, hum};
    }

    LevelOutput level;
    StatusReport report = now;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const std::int64_t timeMs = times[k];
        const bool unplugged = timeMs % FlakyConnection::kUnplugEveryMs < FlakyConnection::kUnpluggedForMs ||
            timeMs % kLongOutageEveryMs < kLongOutageMs;
        if (flaky && unplugged) {
            sink(timeMs, nullptr);
            continue;
        }
        report.Temp = readings[k].first;
        report.Hum = readings[k].second;
        report.LevelOut = level.Update(report.Temp, report.Hum, report.Ton, report.Toff, report.Hon, report.Hoff,
                              report.ActLevel ? 1 : 0) != 0;
        sink(timeMs, &report);
    }
}

void FillDemoHistory(ReadingHistory& history, const StatusReport& now, int minutes, bool flaky, std::int64_t endMs,
    std::string_view sensor)
{
    FillDemoReadings(
        now, minutes, flaky, endMs, [](std::int64_t) { return 1; },
        [&](std::int64_t timeMs, const StatusReport* report) {
            if (report)
                history.Append(timeMs, *report, sensor);
            else
                history.AppendGap(timeMs);
        });
}

void FillDemoStore(HistoryStore& store, std::atomic<std::int64_t>& storeNow, std::int64_t rawKeepMs,
    const StatusReport& now, int minutes, bool flaky, std::int64_t endMs, std::string_view sensor)
{
    const std::int64_t rawFromMs = endMs - rawKeepMs;
    int queued = 0;
    FillDemoReadings(
        now, minutes, flaky, endMs, [&](std::int64_t timeMs) { return timeMs < rawFromMs ? kOldStepSeconds : 1; },
        [&](std::int64_t timeMs, const StatusReport* report) {
            if (!report)
                return;
            storeNow = timeMs;
            store.Append(sensor, timeMs, *report);
            if (++queued == kFlushEvery) {
                store.Flush();
                queued = 0;
            }
        });
    store.Flush();
    storeNow = 0;
}

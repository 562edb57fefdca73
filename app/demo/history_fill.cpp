#include "history_fill.h"

#include <utility>
#include <vector>

#include "demo/flaky_connection.h"
#include "demo/reading_drift.h"
#include "level_output.h"
#include "reading_history.h"

namespace {
// Five seconds away are less than a pixel of an hour's chart; a longer
// outage now and then shows what a gap looks like at every range.
constexpr std::int64_t kLongOutageEveryMs = 20 * 60 * 1000;
constexpr std::int64_t kLongOutageMs = 2 * 60 * 1000;
} // namespace

void FillDemoHistory(ReadingHistory& history, const StatusReport& now, int minutes, bool flaky, std::int64_t endMs,
    std::string_view sensor)
{
    if (minutes <= 0)
        return;
    const int seconds = minutes * 60;
    // A random walk read backwards is a random walk too: walk back from the
    // readings of now, so the past joins the live line.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> readings(static_cast<std::size_t>(seconds));
    std::uint8_t temp = now.Temp;
    std::uint8_t hum = now.Hum;
    for (int k = seconds - 1; k >= 0; --k) {
        ReadingDrift::Walk(temp, hum);
        readings[static_cast<std::size_t>(k)] = {temp, hum};
    }

    LevelOutput level;
    StatusReport report = now;
    const std::int64_t startMs = endMs - static_cast<std::int64_t>(seconds) * 1000;
    for (int k = 0; k < seconds; ++k) {
        const std::int64_t timeMs = startMs + static_cast<std::int64_t>(k) * 1000;
        const bool unplugged = timeMs % FlakyConnection::kUnplugEveryMs < FlakyConnection::kUnpluggedForMs ||
            timeMs % kLongOutageEveryMs < kLongOutageMs;
        if (flaky && unplugged) {
            history.AppendGap(timeMs);
            continue;
        }
        report.Temp = readings[static_cast<std::size_t>(k)].first;
        report.Hum = readings[static_cast<std::size_t>(k)].second;
        report.LevelOut = level.Update(report.Temp, report.Hum, report.Ton, report.Toff, report.Hon, report.Hoff,
                              report.ActLevel ? 1 : 0) != 0;
        history.Append(timeMs, report, sensor);
    }
}

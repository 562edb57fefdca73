#include "level_figures.h"

#include <array>
#include <vector>

#include "time_units.h"

LevelFigures LevelFiguresOfReadings(
    const HistoryParts& readings, const std::string& sensor, std::int64_t fromMs, std::int64_t toMs)
{
    // The reading before fromMs tells the state the range begins in.
    LevelStatsBuilder builder(fromMs, toMs);
    for (const HistoryParts::Part& part : readings.Parts()) {
        // Whose each sensor index is, found once a part: a day is 86 400
        // samples, walked at every draw.
        std::array<signed char, 256> ours{}; // 0 not yet known, 1 the sensor's, -1 another's
        for (const HistorySample& sample : part.Samples) {
            if (!sample.HasReading())
                continue;
            signed char& known = ours[sample.Sensor];
            if (known == 0)
                known = sensor.empty() || part.Owner->SensorName(sample.Sensor) == sensor ? 1 : -1;
            if (known > 0)
                builder.Add(sample.TimeMs, sample.Report.LevelOut);
        }
    }
    const LevelStats& stats = builder.Stats();
    return {false, stats.ReadMs(), stats.OnShare(), stats.SwitchesPerHour(), stats.MeanOnMs(), stats.MeanOffMs()};
}

LevelFigures LevelFiguresOfDay(const DayDuty& day)
{
    LevelFigures figures;
    figures.FromMinutes = true;
    figures.ReadMs = static_cast<std::int64_t>(day.MinutesRead) * kMsPerMinute;
    figures.OnShare = day.OnShare;
    return figures;
}

LevelFigures LevelFiguresOfMinutes(std::span<const LevelMinute> minutes, std::int64_t fromMs, std::int64_t toMs)
{
    // The whole range as one "day".
    const std::int64_t bounds[] = {fromMs, toMs + 1};
    const std::vector<DayDuty> whole = DailyDuty(minutes, bounds);
    if (whole.empty()) {
        LevelFigures none;
        none.FromMinutes = true;
        return none;
    }
    return LevelFiguresOfDay(whole.front());
}

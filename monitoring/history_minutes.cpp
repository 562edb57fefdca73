/*
 * Folds kept minute rows into chart columns, grouped in stretches split at gaps. FoldMinutes walks
 * the minutes oldest first and places each in a column by its start. A Fold gathers min, max and
 * weighted sums for the current column, and finish() adds it to the latest stretch when the column
 * changes or a gap opens.
 */
#include "history_minutes.h"

#include <algorithm>

namespace {
// A column being folded: sums for the weighted means.
struct Fold {
    MinuteColumn Column;
    double Weight = 0;
    double TimeSum = 0;
    double TempSum = 0;
    double HumSum = 0;
    double LevelSum = 0;

    void Add(const StoredMinute& minute, std::int64_t spanMs)
    {
        // A minute with no samples counted still weighs one, so Done() never divides by zero once
        // anything was added.
        const double weight = std::max(1, minute.Samples);
        if (Weight == 0) {
            Column.StartMs = minute.StartMs;
            Column.TempMin = minute.TempMin;
            Column.TempMax = minute.TempMax;
            Column.HumMin = minute.HumMin;
            Column.HumMax = minute.HumMax;
        }
        Column.EndMs = minute.StartMs + spanMs;
        Column.TempMin = std::min(Column.TempMin, minute.TempMin);
        Column.TempMax = std::max(Column.TempMax, minute.TempMax);
        Column.HumMin = std::min(Column.HumMin, minute.HumMin);
        Column.HumMax = std::max(Column.HumMax, minute.HumMax);
        Weight += weight;
        // The column's time is the weighted mean of its minutes' midpoints: starts 0 and 60 000
        // with weights 1 and 3 and spanMs 60 000 give (30 000 + 3·90 000)/4 = 75 000.
        TimeSum += weight * static_cast<double>(minute.StartMs + spanMs / 2);
        TempSum += weight * minute.TempMean;
        HumSum += weight * minute.HumMean;
        LevelSum += weight * minute.LevelOnShare;
    }

    MinuteColumn Done() const
    {
        MinuteColumn column = Column;
        column.TimeMs = static_cast<std::int64_t>(TimeSum / Weight);
        column.TempMean = TempSum / Weight;
        column.HumMean = HumSum / Weight;
        column.LevelOnShare = LevelSum / Weight;
        return column;
    }
};
} // namespace

std::vector<MinuteStretch> FoldMinutes(
    const std::vector<StoredMinute>& minutes, std::int64_t fromMs, std::int64_t toMs, int columns, std::int64_t spanMs)
{
    std::vector<MinuteStretch> stretches;
    if (toMs <= fromMs || columns <= 0)
        return stretches;
    // The +1 keeps columnMs at least 1 when the range is shorter than the column count (3 ms over
    // 10 columns gives 1), so the division below never divides by zero.
    const std::int64_t columnMs = (toMs - fromMs) / columns + 1;
    Fold fold;
    std::int64_t foldColumn = -1;
    std::int64_t lastEndMs = 0;
    const auto finish = [&] {
        if (fold.Weight > 0)
            stretches.back().push_back(fold.Done());
        fold = Fold{};
    };
    for (const StoredMinute& minute : minutes) {
        // A minute starting up to one span before fromMs still reaches into the range, and the
        // clamp puts it in column 0.
        if (minute.StartMs < fromMs - spanMs || minute.StartMs > toMs)
            continue;
        const std::int64_t column = std::clamp<std::int64_t>((minute.StartMs - fromMs) / columnMs, 0, columns - 1);
        // A gap wider than a column, or than one span for hourly rows, starts a new stretch, and
        // so does the first minute.
        const bool broken = stretches.empty() || minute.StartMs - lastEndMs > std::max(columnMs, spanMs);
        if (broken || column != foldColumn) {
            finish();
            if (broken)
                stretches.emplace_back();
            foldColumn = column;
        }
        fold.Add(minute, spanMs);
        lastEndMs = minute.StartMs + spanMs;
    }
    finish();
    return stretches;
}

std::vector<LevelMinute> LevelMinutesOf(std::span<const StoredMinute> minutes)
{
    std::vector<LevelMinute> level;
    level.reserve(minutes.size());
    for (const StoredMinute& minute : minutes)
        level.push_back({minute.StartMs, minute.Samples, minute.LevelOnShare});
    return level;
}

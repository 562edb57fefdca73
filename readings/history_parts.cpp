/*
 * Views the samples of a time range across one or more histories in place and turns them into plot
 * data. Add appends only samples later than the last part's, so walking the parts in turn
 * (EachSample) yields one time-ordered stream. ReadingWalk decides where consecutive readings
 * break into separate lines or bands. Decimate, LevelBands and SettingsRuns each walk every part
 * once, and ReadingNear searches each part around a given time.
 */
#include "history_parts.h"

#include <algorithm>
#include <optional>

namespace {
int ValueOf(const HistorySample& sample, HistoryChannel channel)
{
    return channel == HistoryChannel::Temperature ? sample.Report.Temp : sample.Report.Hum;
}

// Walks the readings of a range, telling where the line between two
// readings must break: at a sample without a reading, or at a pause longer
// than a tick, unless the break is narrower than joinMs.
class ReadingWalk {
public:
    explicit ReadingWalk(std::int64_t joinMs) : joinMs_(joinMs) { }

    // Feeds the next sample; true when it is a reading, with Broken() set
    // when the line from the previous reading must not join it.
    bool Next(const HistorySample& sample)
    {
        if (!sample.HasReading()) {
            sawGap_ = true;
            return false;
        }
        // The first reading always breaks. A later one breaks only if a sample without a reading,
        // or a pause over kGapAfterMs, came between and the pause exceeds joinMs. For example,
        // with joinMs 60000, a 5000 ms pause after a missing sample still joins.
        broken_ = true;
        if (hasLast_) {
            const std::int64_t pause = sample.TimeMs - lastMs_;
            broken_ = (sawGap_ || pause > ReadingHistory::kGapAfterMs) && pause > joinMs_;
        }
        hasLast_ = true;
        lastMs_ = sample.TimeMs;
        sawGap_ = false;
        return true;
    }
    bool Broken() const noexcept { return broken_; }

private:
    std::int64_t joinMs_;
    bool hasLast_ = false;
    std::int64_t lastMs_ = 0;
    bool sawGap_ = false;
    bool broken_ = true;
};

template <typename Visit> void EachSample(const std::vector<HistoryParts::Part>& parts, Visit visit)
{
    for (const HistoryParts::Part& part : parts) {
        for (const HistorySample& sample : part.Samples)
            visit(sample);
    }
}
} // namespace

HistoryParts::HistoryParts(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
    : HistoryParts(fromMs, toMs)
{
    Add(history);
}

void HistoryParts::Add(const ReadingHistory& history)
{
    std::int64_t fromMs = fromMs_;
    // Starts just after the last part's last sample so that parts never overlap; if that part
    // already reaches toMs_, nothing is added.
    if (!parts_.empty() && parts_.back().Samples.size() > 0) {
        const std::int64_t lastMs = (parts_.back().Samples.End - 1)->TimeMs;
        if (lastMs >= toMs_)
            return;
        fromMs = std::max(fromMs, lastMs + 1);
    }
    const ReadingHistory::Range samples = history.Between(fromMs, toMs_);
    // An empty range adds no part, so every stored part has at least one sample, which ReadingNear
    // dereferences.
    if (samples.size() > 0)
        parts_.push_back({&history, samples});
}

std::size_t HistoryParts::Size() const noexcept
{
    std::size_t size = 0;
    for (const Part& part : parts_)
        size += part.Samples.size();
    return size;
}

std::vector<HistorySegment> HistoryParts::Decimate(int columns, HistoryChannel channel) const
{
    std::vector<HistorySegment> segments;
    if (columns <= 0 || toMs_ <= fromMs_)
        return segments;
    // Both ends are included, so the last column must still hold toMs.
    const std::int64_t columnMs = (toMs_ - fromMs_) / columns + 1;

    // The column being gathered: its lowest and highest reading.
    std::int64_t column = -1;
    HistoryPoint low;
    HistoryPoint high;
    // Pushes the column's extremes into the current segment in time order, or a single point when
    // both have the same time; column -1 means nothing is being gathered.
    const auto flush = [&] {
        if (column < 0)
            return;
        HistorySegment& line = segments.back();
        if (low.TimeMs == high.TimeMs) {
            line.push_back(low);
        } else if (low.TimeMs < high.TimeMs) {
            line.push_back(low);
            line.push_back(high);
        } else {
            line.push_back(high);
            line.push_back(low);
        }
        column = -1;
    };

    ReadingWalk walk(columnMs);
    EachSample(parts_, [&](const HistorySample& sample) {
        if (!walk.Next(sample))
            return;
        const HistoryPoint point{sample.TimeMs, ValueOf(sample, channel)};
        // The first reading always breaks, so segments.back() exists before any flush writes into
        // it.
        if (walk.Broken()) {
            flush();
            segments.emplace_back();
        }
        // For example, with fromMs_ 0, toMs_ 999 and 10 columns, columnMs is 100, so a sample at
        // 999 lands in column 9, the last.
        const std::int64_t at = (sample.TimeMs - fromMs_) / columnMs;
        if (at != column) {
            flush();
            column = at;
            low = high = point;
            return;
        }
        if (point.Value < low.Value)
            low = point;
        if (point.Value > high.Value)
            high = point;
    });
    flush();
    return segments;
}

std::vector<HistorySpan> HistoryParts::LevelBands(std::int64_t joinMs) const
{
    std::vector<HistorySpan> bands;
    std::optional<HistorySpan> open;
    const auto close = [&] {
        if (!open)
            return;
        // A band starting less than joinMs after the previous one ended is merged into it by
        // extending that band's end.
        if (!bands.empty() && open->StartMs - bands.back().EndMs < joinMs)
            bands.back().EndMs = open->EndMs;
        else
            bands.push_back(*open);
        open.reset();
    };

    ReadingWalk walk(0);
    EachSample(parts_, [&](const HistorySample& sample) {
        if (!walk.Next(sample))
            return;
        if (walk.Broken())
            close();
        // The open band reaches this reading even when the output is off here, so a band runs from
        // its first on reading to the next reading.
        if (open)
            open->EndMs = sample.TimeMs; // on until this reading at least
        if (!sample.Report.LevelOut)
            close();
        else if (!open)
            open = HistorySpan{sample.TimeMs, sample.TimeMs};
    });
    close();
    return bands;
}

std::vector<SettingsRun> HistoryParts::SettingsRuns() const
{
    std::vector<SettingsRun> runs;
    EachSample(parts_, [&](const HistorySample& sample) {
        if (!sample.HasReading())
            return;
        const Settings kept = sample.Report.KeptSettings();
        // A change of kept settings ends the previous run at this reading's time, so runs touch.
        // Samples without readings are skipped, so a run carries across gaps.
        if (runs.empty() || !(runs.back().Kept == kept)) {
            if (!runs.empty())
                runs.back().Span.EndMs = sample.TimeMs;
            runs.push_back({{sample.TimeMs, sample.TimeMs}, kept});
        } else {
            runs.back().Span.EndMs = sample.TimeMs;
        }
    });
    return runs;
}

HistoryParts::Near HistoryParts::ReadingNear(std::int64_t timeMs) const
{
    Near best;
    // Starting one above kGapAfterMs admits readings up to exactly kGapAfterMs away.
    std::int64_t bestDistance = ReadingHistory::kGapAfterMs + 1;
    for (const Part& part : parts_) {
        // Each part is searched only within its own span clipped to timeMs ± kGapAfterMs. On a
        // tie, the sample found first is kept.
        for (const HistorySample& sample :
            part.Owner->Between(std::max(timeMs - ReadingHistory::kGapAfterMs, part.Samples.Begin->TimeMs),
                std::min(timeMs + ReadingHistory::kGapAfterMs, (part.Samples.End - 1)->TimeMs))) {
            const std::int64_t distance = sample.TimeMs > timeMs ? sample.TimeMs - timeMs : timeMs - sample.TimeMs;
            if (sample.HasReading() && distance < bestDistance) {
                best = {&sample, part.Owner};
                bestDistance = distance;
            }
        }
    }
    return best;
}

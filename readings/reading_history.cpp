#include "reading_history.h"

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
} // namespace

ReadingHistory::ReadingHistory(std::int64_t spanMs) : spanMs_(spanMs) { }

void ReadingHistory::Append(std::int64_t timeMs, const StatusReport& report, std::string_view sensor)
{
    DropLaterThan(timeMs);
    HistorySample sample;
    sample.TimeMs = timeMs;
    sample.Report = report;
    sample.Sensor = SensorIndex(sensor);
    samples_.push_back(sample);
    DropOld();
}

void ReadingHistory::AppendGap(std::int64_t timeMs)
{
    DropLaterThan(timeMs);
    if (!samples_.empty() && !samples_.back().HasReading())
        return;
    HistorySample sample;
    sample.TimeMs = timeMs;
    samples_.push_back(sample);
    DropOld();
}

void ReadingHistory::Clear()
{
    samples_.clear();
    sensorNames_.clear();
}

void ReadingHistory::DropLaterThan(std::int64_t timeMs)
{
    // A clock stepped back (an NTP step) makes the samples after its new time
    // look as if they came from the future; those go, the rest stays.
    while (!samples_.empty() && samples_.back().TimeMs > timeMs)
        samples_.pop_back();
}

void ReadingHistory::DropOld()
{
    const std::int64_t oldest = samples_.back().TimeMs - spanMs_;
    while (samples_.front().TimeMs < oldest)
        samples_.pop_front();
}

std::uint8_t ReadingHistory::SensorIndex(std::string_view sensor)
{
    const auto found = std::find(sensorNames_.begin(), sensorNames_.end(), sensor);
    if (found != sensorNames_.end())
        return static_cast<std::uint8_t>(found - sensorNames_.begin());
    // A session sees a sensor or two; past the table's room the newcomers
    // share its last name rather than lose their readings.
    if (sensorNames_.size() == HistorySample::kNoSensor) {
        sensorNames_.back() = std::string(sensor);
        return static_cast<std::uint8_t>(sensorNames_.size() - 1);
    }
    sensorNames_.emplace_back(sensor);
    return static_cast<std::uint8_t>(sensorNames_.size() - 1);
}

const std::string& ReadingHistory::SensorName(std::uint8_t index) const
{
    static const std::string none;
    return index < sensorNames_.size() ? sensorNames_[index] : none;
}

std::size_t ReadingHistory::MemoryBytes() const noexcept
{
    // std::deque keeps its elements in blocks of 512 bytes (libstdc++) and a
    // map of pointers to them.
    constexpr std::size_t kBlockBytes = 512;
    const std::size_t perBlock = std::max<std::size_t>(1, kBlockBytes / sizeof(HistorySample));
    const std::size_t blocks = samples_.size() / perBlock + 2;
    std::size_t bytes = sizeof(*this) + blocks * (perBlock * sizeof(HistorySample) + sizeof(void*));
    for (const std::string& name : sensorNames_)
        bytes += sizeof(name) + name.capacity();
    return bytes;
}

ReadingHistory::Range ReadingHistory::Between(std::int64_t fromMs, std::int64_t toMs) const
{
    const auto earlier = [](const HistorySample& sample, std::int64_t t) { return sample.TimeMs < t; };
    const auto begin = std::lower_bound(samples_.begin(), samples_.end(), fromMs, earlier);
    if (toMs < fromMs)
        return {begin, begin};
    const auto later = [](std::int64_t t, const HistorySample& sample) { return t < sample.TimeMs; };
    return {begin, std::upper_bound(begin, samples_.end(), toMs, later)};
}

const HistorySample* ReadingHistory::ReadingNear(std::int64_t timeMs) const
{
    const HistorySample* best = nullptr;
    std::int64_t bestDistance = kGapAfterMs + 1;
    for (const HistorySample& sample : Between(timeMs - kGapAfterMs, timeMs + kGapAfterMs)) {
        const std::int64_t distance = sample.TimeMs > timeMs ? sample.TimeMs - timeMs : timeMs - sample.TimeMs;
        if (sample.HasReading() && distance < bestDistance) {
            best = &sample;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<HistorySegment> ReadingHistory::Decimate(
    std::int64_t fromMs, std::int64_t toMs, int columns, HistoryChannel channel) const
{
    std::vector<HistorySegment> segments;
    if (columns <= 0 || toMs <= fromMs)
        return segments;
    // Both ends are included, so the last column must still hold toMs.
    const std::int64_t columnMs = (toMs - fromMs) / columns + 1;

    // The column being gathered: its lowest and highest reading.
    std::int64_t column = -1;
    HistoryPoint low;
    HistoryPoint high;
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
    for (const HistorySample& sample : Between(fromMs, toMs)) {
        if (!walk.Next(sample))
            continue;
        const HistoryPoint point{sample.TimeMs, ValueOf(sample, channel)};
        if (walk.Broken()) {
            flush();
            segments.emplace_back();
        }
        const std::int64_t at = (sample.TimeMs - fromMs) / columnMs;
        if (at != column) {
            flush();
            column = at;
            low = high = point;
            continue;
        }
        if (point.Value < low.Value)
            low = point;
        if (point.Value > high.Value)
            high = point;
    }
    flush();
    return segments;
}

std::vector<HistorySpan> ReadingHistory::LevelBands(std::int64_t fromMs, std::int64_t toMs, std::int64_t joinMs) const
{
    std::vector<HistorySpan> bands;
    std::optional<HistorySpan> open;
    const auto close = [&] {
        if (!open)
            return;
        if (!bands.empty() && open->StartMs - bands.back().EndMs < joinMs)
            bands.back().EndMs = open->EndMs;
        else
            bands.push_back(*open);
        open.reset();
    };

    ReadingWalk walk(0);
    for (const HistorySample& sample : Between(fromMs, toMs)) {
        if (!walk.Next(sample))
            continue;
        if (walk.Broken())
            close();
        if (open)
            open->EndMs = sample.TimeMs; // on until this reading at least
        if (!sample.Report.LevelOut)
            close();
        else if (!open)
            open = HistorySpan{sample.TimeMs, sample.TimeMs};
    }
    close();
    return bands;
}

std::vector<SettingsRun> ReadingHistory::SettingsRuns(std::int64_t fromMs, std::int64_t toMs) const
{
    std::vector<SettingsRun> runs;
    for (const HistorySample& sample : Between(fromMs, toMs)) {
        if (!sample.HasReading())
            continue;
        const Settings kept = sample.Report.KeptSettings();
        if (runs.empty() || !(runs.back().Kept == kept)) {
            if (!runs.empty())
                runs.back().Span.EndMs = sample.TimeMs;
            runs.push_back({{sample.TimeMs, sample.TimeMs}, kept});
        } else {
            runs.back().Span.EndMs = sample.TimeMs;
        }
    }
    return runs;
}

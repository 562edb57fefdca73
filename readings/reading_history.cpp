#include "reading_history.h"

#include <algorithm>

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

const HistorySample* ReadingHistory::LatestReading(std::string_view sensor) const
{
    int looked = 0;
    for (auto it = samples_.rbegin(); it != samples_.rend() && looked < kLatestLookBack; ++it, ++looked) {
        if (it->HasReading() && (sensor.empty() || SensorName(it->Sensor) == sensor))
            return &*it;
    }
    return nullptr;
}
